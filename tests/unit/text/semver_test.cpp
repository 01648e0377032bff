#include "text/semver.h"

#include <gtest/gtest.h>

#include <string>

namespace pennon::text {
namespace {

struct ValidCase {
    std::string text;
    SemVer version;
};

TEST(ParseSemver, ParsesValidVersions) {
    const ValidCase cases[] = {
        {"1.1.0", {1, 1, 0, "", ""}},
        {"0.0.0", {0, 0, 0, "", ""}},
        {"10.20.30", {10, 20, 30, "", ""}},
        {"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
        {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
        {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
        {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
        {"1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
        {"1.0.0+001", {1, 0, 0, "", "001"}},  // build identifiers may start with zero
        {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
        {"1.0.0-rc.1+build-1", {1, 0, 0, "rc.1", "build-1"}},
        {"18446744073709551615.0.0", {18446744073709551615u, 0, 0, "", ""}},
    };
    for (const ValidCase& c : cases) {
        auto version = parse_semver(c.text);
        ASSERT_TRUE(version.ok()) << c.text << ": " << version.error().text;
        EXPECT_EQ(*version, c.version) << c.text;
    }
}

struct InvalidCase {
    std::string text;
    std::string error;
};

TEST(ParseSemver, RefusesInvalidVersions) {
    const InvalidCase cases[] = {
        {"", "expected three dot-separated version numbers"},
        {"1", "expected three dot-separated version numbers"},
        {"1.1", "expected three dot-separated version numbers"},
        {"1.1.0.0", "unexpected character in patch version number"},
        {".1.0", "empty major version number"},
        {"1..0", "empty minor version number"},
        {"1.1.", "empty patch version number"},
        {"01.1.0", "leading zero in major version number"},
        {"1.01.0", "leading zero in minor version number"},
        {"1.1.00", "leading zero in patch version number"},
        {"v1.1.0", "unexpected character in major version number"},
        {"1.1.0 ", "unexpected character in patch version number"},
        {"1.a.0", "unexpected character in minor version number"},
        {"18446744073709551616.0.0", "major version number is too large"},
        {"1.1.0-", "empty pre-release identifier"},
        {"1.1.0-a..b", "empty pre-release identifier"},
        {"1.1.0-01", "leading zero in pre-release identifier"},
        {"1.1.0-a_b", "unexpected character in pre-release"},
        {"1.1.0+", "empty build metadata identifier"},
        {"1.1.0+a+b", "unexpected character in build metadata"},
        {"1.1.0+a.", "empty build metadata identifier"},
    };
    for (const InvalidCase& c : cases) {
        auto version = parse_semver(c.text);
        ASSERT_FALSE(version.ok()) << c.text;
        EXPECT_EQ(version.error().text, c.error) << c.text;
    }
}

}  // namespace
}  // namespace pennon::text
