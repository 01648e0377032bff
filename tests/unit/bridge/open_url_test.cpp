#include "shell/open_url.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "base/next_id.h"
#include "support/fake_app.h"
#include "support/recorded_answers.h"

namespace pennon::shell {
namespace {

struct HostCase {
    const char* url;
    bool own_with_pennon_url;
    bool own_without_pennon_url;
};

TEST(IsOwnHost, ProductHostsExactlyAndLoopbackOnlyWhilePennonUrlIsSet) {
    const std::string www = "www." PENNON_SITE_DOMAIN;
    const std::string bare = PENNON_SITE_DOMAIN;
    // Scheme, port, path and letter case do not matter: the parser lowercases the scheme and host,
    // so the upper-case form still matches.
    const std::string product[] = {
        "https://" + www + "/",      "https://" + bare + "/a?b#c",          "http://" + www + "/",
        "https://" + www + ":8443/", "HTTPS://WWW." PENNON_SITE_DOMAIN "/", "ftp://" + www + "/f",
        "wss://" + bare + "/socket",
    };
    for (const auto& text : product) {
        auto url = url::Url::parse(text);
        ASSERT_TRUE(url.ok()) << text;
        EXPECT_TRUE(is_own_host(*url, LoopbackSite::Own)) << text;
        EXPECT_TRUE(is_own_host(*url, LoopbackSite::Foreign)) << text;
    }

    const HostCase cases[] = {
        {"http://127.0.0.1/", true, false},
        {"http://127.0.0.1:8080/app", true, false},
        {"https://127.0.0.1:4443/", true, false},
        {"http://localhost:8080/", false, false},
        {"http://127.0.0.2/", false, false},
        {"http://[::1]/", false, false},
        {"http://2130706433/", true, false},  // the parser reads it as 127.0.0.1
        {"https://shop." PENNON_SITE_DOMAIN "/", false, false},
        {"https://www." PENNON_SITE_DOMAIN ".evil.test/", false, false},
        {"https://x" PENNON_SITE_DOMAIN "/", false, false},
        {"https://www." PENNON_SITE_DOMAIN "./", false, false},
        {"https://www.example.com/", false, false},
        {"mailto:someone@" PENNON_SITE_DOMAIN, false, false},
        {"file:///etc/passwd", false, false},
        {"data:text/plain,x", false, false},
    };
    for (const auto& c : cases) {
        auto url = url::Url::parse(c.url);
        ASSERT_TRUE(url.ok()) << c.url;
        EXPECT_EQ(is_own_host(*url, LoopbackSite::Own), c.own_with_pennon_url) << c.url;
        EXPECT_EQ(is_own_host(*url, LoopbackSite::Foreign), c.own_without_pennon_url) << c.url;
    }
}

// The answer of one open_url call made through a fake application.
platform::InvokeAnswer call_open_url(testing::FakeApp& app, const std::string& url) {
    testing::AnswerLog log;
    open_url(testing::make_request("open_url", nlohmann::json{{"url", url}}, log, &app));
    const auto answers = log.now();
    EXPECT_EQ(answers.size(), 1u) << url;
    return answers.empty() ? platform::InvokeAnswer{} : answers[0].answer;
}

class OpenUrl : public ::testing::Test {
  protected:
    // PENNON_URL is cleared so that the loopback case set in one test does not leak into the next.
    void TearDown() override { unsetenv("PENNON_URL"); }
};

TEST_F(OpenUrl, ProductUrlsOpenSecondaryWindowsWithRisingNumbers) {
    testing::FakeApp app;
    // take_next_id itself uses a number: before, then four labels from before+1 to before+4, so
    // the final call returns before+5.
    const auto before = take_next_id();
    for (const char* url :
         {"https://www." PENNON_SITE_DOMAIN "/orders?id=5", "http://" PENNON_SITE_DOMAIN "/",
          "https://WWW." PENNON_SITE_DOMAIN "/orders?id=5"}) {
        const auto answer = call_open_url(app, url);
        EXPECT_EQ(answer.status, 200) << url;
        EXPECT_EQ(answer.body, "null") << url;
    }
    // With PENNON_URL on loopback port 8080, a loopback URL on port 9 is accepted too, since
    // is_own_host ignores the port.
    setenv("PENNON_URL", "http://127.0.0.1:8080/", 1);
    EXPECT_EQ(call_open_url(app, "http://127.0.0.1:9/x").body, "null");

    ASSERT_EQ(app.windows.size(), 4u);
    const std::string expected_urls[] = {
        "https://www." PENNON_SITE_DOMAIN "/orders?id=5", "http://" PENNON_SITE_DOMAIN "/",
        "https://www." PENNON_SITE_DOMAIN "/orders?id=5", "http://127.0.0.1:9/x"};
    for (std::size_t i = 0; i < app.windows.size(); ++i) {
        const auto& window = app.windows[i];
        // A window opened twice on the same URL is still a new window with its own number.
        EXPECT_EQ(window.label, "w-" + std::to_string(before + 1 + i));
        EXPECT_EQ(window.url, expected_urls[i]);
        EXPECT_TRUE(window.on_navigation) << "secondary windows keep the navigation policy";
        EXPECT_FALSE(window.on_page_load) << "only main has the self-test hook";
        EXPECT_EQ(window.on_web_process_end, platform::WebProcessEnd::ReloadPage);
        ASSERT_TRUE(window.inner_size.has_value());
        EXPECT_EQ(window.inner_size->width, 1100);
        EXPECT_EQ(window.inner_size->height, 760);
    }
    EXPECT_EQ(take_next_id(), before + 5);
}

TEST_F(OpenUrl, RejectsWithTheParserOrWindowShellText) {
    testing::FakeApp app;
    // Each text is the parser's own, passed through unchanged; for example, port 99999 exceeds
    // 65535 and fails as an invalid port.
    const std::pair<const char*, const char*> unparsable[] = {
        {"www." PENNON_SITE_DOMAIN, "relative URL without a base"},
        {"", "relative URL without a base"},
        {"https://", "empty host"},
        {"https://www." PENNON_SITE_DOMAIN ":99999/", "invalid port number"},
        {"https://[::1/", "invalid IPv6 address"},
    };
    const auto before = take_next_id();
    for (const auto& [url, text] : unparsable) {
        EXPECT_EQ(testing::rejection_text(call_open_url(app, url)), text) << url;
    }
    EXPECT_TRUE(app.windows.empty());
    // A URL that fails to parse takes no number, so the next take returns just before+1.
    EXPECT_EQ(take_next_id(), before + 1) << "no number is taken for a bad URL";

    // The shell's build error text becomes the whole rejection.
    app.build_error = "the window could not be built";
    EXPECT_EQ(testing::rejection_text(call_open_url(app, "https://" PENNON_SITE_DOMAIN "/")),
              "the window could not be built");
}

}  // namespace
}  // namespace pennon::shell
