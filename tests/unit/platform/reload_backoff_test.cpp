#include "platform/reload_backoff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace pennon::platform {
namespace {

using std::chrono::milliseconds;

struct BackoffCase {
    const char* name;
    std::vector<double> ends;            // seconds after the window opened
    std::vector<double> expected_waits;  // seconds, one per end
};

TEST(ReloadBackoff, WaitsOnlyForAPageThatKeepsDying) {
    const BackoffCase cases[] = {
        {"two ends within a minute reload at once", {0, 1}, {0, 0}},
        {"the third end within a minute waits 2 s", {0, 1, 2}, {0, 0, 2}},
        // Each end comes right after the page was loaded again.
        {"waits double up to a minute",
         {0, 1, 2, 5, 10, 19, 36, 69, 130, 191},
         {0, 0, 2, 4, 8, 16, 32, 60, 60, 60}},
        {"ends spread over more than a minute never wait",
         {0, 30, 61, 91, 122, 152},
         {0, 0, 0, 0, 0, 0}},
        {"an end a full minute old no longer counts", {0, 30, 60}, {0, 0, 0}},
        {"just short of a minute it still counts", {0, 30, 59.999}, {0, 0, 2}},
        // Waiting reload due at 4 s; up from 4 s to 64 s is a minute.
        {"a page up for a minute after its reload starts over",
         {0, 1, 2, 64, 65, 66},
         {0, 0, 2, 0, 0, 2}},
        {"a page that dies just short of a minute keeps doubling", {0, 1, 2, 63.9}, {0, 0, 2, 4}},
        // Waits 60 s from 129 s: due at 189 s, so an end at 248 s is within the minute.
        {"the longest wait counts from the reload, not the end",
         {0, 1, 2, 5, 10, 19, 36, 69, 129, 248},
         {0, 0, 2, 4, 8, 16, 32, 60, 60, 60}},
    };
    for (const auto& c : cases) {
        ReloadBackoff backoff;
        const ReloadBackoff::Clock::time_point opened{std::chrono::hours(1)};
        ASSERT_EQ(c.ends.size(), c.expected_waits.size()) << c.name;
        for (std::size_t i = 0; i < c.ends.size(); ++i) {
            const auto now = opened + milliseconds(static_cast<long>(c.ends[i] * 1000));
            const auto wait = backoff.wait_after_end(now);
            EXPECT_EQ(wait, milliseconds(static_cast<long>(c.expected_waits[i] * 1000)))
                << c.name << ", end " << i + 1 << " at " << c.ends[i] << " s";
        }
    }
}

}  // namespace
}  // namespace pennon::platform
