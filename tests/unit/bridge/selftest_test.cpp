/*
 * Checks the page-load hook and the script it injects. The fixture captures standard error around
 * one call to selftest_on_page_load against a FakeApp, whose evaluated list records each (window
 * label, script) pair. The hook test shows that only finished loads print a line and evaluate a
 * script, and that PENNON_EVAL, when present, replaces the built-in script. The script test checks
 * fragments by substring only.
 */
#include "bridge/selftest.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "support/fake_app.h"

namespace pennon::bridge {
namespace {

class SelftestHook : public ::testing::Test {
  protected:
    // TearDown runs even when an assertion ends a test early, so a value set with setenv never
    // reaches another test.
    void TearDown() override { unsetenv("PENNON_EVAL"); }

    // What one page-load event writes to standard error.
    std::string load(platform::PageLoadStage stage, const std::string& url) {
        ::testing::internal::CaptureStderr();
        selftest_on_page_load(app, "main", stage, url);
        return ::testing::internal::GetCapturedStderr();
    }

    testing::FakeApp app;
};

TEST_F(SelftestHook, FinishedLoadsWriteTheirLineAndEvaluateTheScript) {
    unsetenv("PENNON_EVAL");
    EXPECT_EQ(load(platform::PageLoadStage::Started, "https://a.test/"), "");
    EXPECT_TRUE(app.evaluated.empty()) << "the Started stage does nothing";

    EXPECT_EQ(load(platform::PageLoadStage::Finished, "https://a.test/x?y=1"),
              "SELFTEST loaded https://a.test/x?y=1\n");
    ASSERT_EQ(app.evaluated.size(), 1u);
    EXPECT_EQ(app.evaluated[0].first, "main");
    EXPECT_EQ(app.evaluated[0].second, selftest_script());

    // PENNON_EVAL is read anew at every finished load; empty counts as set.
    setenv("PENNON_EVAL", "console.log(1)", 1);
    load(platform::PageLoadStage::Finished, "https://a.test/2");
    setenv("PENNON_EVAL", "", 1);
    load(platform::PageLoadStage::Finished, "https://a.test/3");
    ASSERT_EQ(app.evaluated.size(), 3u);
    EXPECT_EQ(app.evaluated[1].second, "console.log(1)");
    EXPECT_EQ(app.evaluated[2].second, "");
}

TEST(SelftestScript, CallsItselfWithTheStartAddress) {
    const std::string& script = selftest_script();
    // PENNON_SITE_DOMAIN is a string-literal macro joined by concatenation. The script must end by
    // calling itself with the site's www address followed by a newline.
    EXPECT_TRUE(script.ends_with("(\"https://www." PENNON_SITE_DOMAIN "/\");\n")) << script;
    for (const char* piece :
         {"2500", "__PENNON_INTERNALS__", "\"selftest\"", "\"bridge=\"", "\" ua=\"", "\"ERR \"",
          "\"?nointernals=1\"", "<h1 dir=rtl>تجربة طباعة ✓</h1>", "\"تجربة\""}) {
        EXPECT_NE(script.find(piece), std::string::npos) << piece;
    }
}

}  // namespace
}  // namespace pennon::bridge
