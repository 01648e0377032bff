#include "bridge/open_url.h"

#include <gtest/gtest.h>

#include <string>

namespace pennon::bridge {
namespace {

struct HostCase {
    const char* url;
    bool own_with_pennon_url;
    bool own_without_pennon_url;
};

TEST(IsOwnHost, ProductHostsExactlyAndLoopbackOnlyWhilePennonUrlIsSet) {
    const std::string www = "www." PENNON_SITE_DOMAIN;
    const std::string bare = PENNON_SITE_DOMAIN;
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

}  // namespace
}  // namespace pennon::bridge
