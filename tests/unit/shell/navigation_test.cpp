#include "shell/navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pennon::shell {
namespace {

bool external(const std::string& text) {
    auto url = url::Url::parse(text);
    EXPECT_TRUE(url.ok()) << text;
    return url.ok() && is_external(*url);
}

// Whether the entry is itself under another entry (api.whatsapp.com under whatsapp.com).
bool under_another_entry(std::string_view entry) {
    for (const std::string_view other : external_hosts) {
        if (entry.size() > other.size() && entry.ends_with("." + std::string(other))) return true;
    }
    return false;
}

TEST(IsExternal, EveryEntryAndItsSubdomainsGoOutside) {
    for (const std::string_view entry : external_hosts) {
        const std::string host(entry);
        const bool glued_is_external = under_another_entry(entry);
        EXPECT_TRUE(external("https://" + host + "/")) << host;
        EXPECT_TRUE(external("http://" + host + ":8080/path?q#f")) << host;
        EXPECT_TRUE(external("https://m." + host + "/")) << host;
        EXPECT_TRUE(external("https://a.b.c." + host + "/")) << host;
        EXPECT_EQ(external("https://x" + host + "/"), glued_is_external)
            << host << " with a word glued in front";
        EXPECT_FALSE(external("https://" + host + ".evil.test/")) << host;
        EXPECT_EQ(external("https://" + host + "./"), false) << host << " with a trailing dot";
        EXPECT_TRUE(external("ftp://" + host + "/")) << host << " over ftp";
    }
}

TEST(IsExternal, EntriesAreLowerCaseAsciiWithoutTrailingDot) {
    for (const std::string_view entry : external_hosts) {
        auto url = url::Url::parse("https://" + std::string(entry) + "/");
        ASSERT_TRUE(url.ok()) << entry;
        EXPECT_EQ(url->host(), std::string(entry)) << entry;
        EXPECT_FALSE(entry.ends_with('.')) << entry;
    }
}

TEST(IsExternal, BySchemeAndHost) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://WA.ME/123", true},  // the parser lower-cases the host
        {"https://web.whatsapp.com/", true},
        {"https://m.youtube.com/watch?v=1", true},
        {"https://www.facebook.com/page", true},
        {"https://t.me/channel", true},
        {"https://me/", false},
        {"https://www.google.com/maps", false},  // only the maps host goes outside
        {"https://google.com/", false},
        {"https://pay.example.org/checkout", false},
        {"https://www." PENNON_SITE_DOMAIN "/", false},
        {"https://" PENNON_SITE_DOMAIN "/orders/5", false},
        {"http://127.0.0.1:8080/", false},
        {"mailto:someone@example.com", true},
        {"tel:+96170000000", true},
        {"sms:+96170000000", true},
        {"whatsapp://send?phone=1", true},
        {"file:///etc/passwd", true},
        {"ftp://example.com/", true},
        {"javascript:alert(1)", true},
        {"about:blank", false},
        {"data:text/html,<p>x</p>", false},
        {"blob:https://www." PENNON_SITE_DOMAIN "/0a1b", false},
        {"dprint://localhost/7", false},
        {"pennon://localhost/index.html", false},
        {"pennon-ipc://localhost/selftest", true},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(external(text), expected) << text;
}

// Refusals that hand something to the desktop are checked end to end; these reach no handler.
TEST(NavigationGuard, InsideUrlsLoadAndFileUrlsAreRefused) {
    using platform::NavigationVerdict;
    EXPECT_EQ(navigation_guard("https://www." PENNON_SITE_DOMAIN "/x"), NavigationVerdict::Allow);
    EXPECT_EQ(navigation_guard("https://pay.example.org/"), NavigationVerdict::Allow);
    EXPECT_EQ(navigation_guard("about:blank"), NavigationVerdict::Allow);
    EXPECT_EQ(navigation_guard("data:text/html,x"), NavigationVerdict::Allow);
    EXPECT_EQ(navigation_guard("file:///etc/passwd"), NavigationVerdict::Refuse);
    EXPECT_EQ(navigation_guard("smb://server/share/run.exe"), NavigationVerdict::Refuse);
}

}  // namespace
}  // namespace pennon::shell
