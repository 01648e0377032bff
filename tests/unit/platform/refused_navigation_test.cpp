/*
 * Checks that refused_navigation_url wraps any target in a pennon-refused: URL made only of
 * unreserved characters and percent signs, even an empty target or raw non-ASCII bytes. It also
 * checks that refused_navigation_target returns the original exactly and gives nothing for any
 * other URL.
 */
#include "platform/refused_navigation.h"

#include <gtest/gtest.h>

#include <string>

namespace pennon::platform {
namespace {

// The stand-in URL keeps only unreserved characters, so the engine cannot change it, and gives
// the target back byte for byte, percent signs included.
TEST(RefusedNavigation, StandInGivesTheTargetBackExactly) {
    const std::string targets[] = {
        "https://wa.me/96170000001",
        "https://t.me/share?text=hi#frag",
        "mailto:shop@example.com?subject=%D8%B3%D9%84%D8%A7%D9%85",
        "whatsapp://send?text=a b",
        "https://www.youtube.com/watch?v=1&t=%41",
        "tel:+961 70 000 000",
        "https://x.example/\xd8\xb3",
        "",
    };
    for (const std::string& target : targets) {
        const std::string stand_in = refused_navigation_url(target);
        EXPECT_TRUE(stand_in.starts_with("pennon-refused:")) << stand_in;
        // Scanning starts just after the prefix, so only the encoded part must stay within the
        // unreserved set plus '%'.
        EXPECT_EQ(stand_in.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%",
                      std::string("pennon-refused:").size()),
                  std::string::npos)
            << stand_in;
        // Targets that already contain escapes, such as %41 or the mailto subject, must come back
        // still escaped, not decoded.
        EXPECT_EQ(refused_navigation_target(stand_in), target) << stand_in;
    }
}

TEST(RefusedNavigation, OtherUrlsStandInForNothing) {
    // The prefix match is exact and case-sensitive: a missing colon, another scheme or upper case
    // all give nothing.
    for (const char* url : {"https://wa.me/", "pennon-refused", "pennon://localhost/", "about:blank",
                            "PENNON-REFUSED:https%3A"}) {
        EXPECT_EQ(refused_navigation_target(url), std::nullopt) << url;
    }
}

}  // namespace
}  // namespace pennon::platform
