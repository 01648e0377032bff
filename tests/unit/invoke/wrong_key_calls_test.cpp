// Calls with a wrong key: at most 64 held unanswered, the oldest released beyond that, and one
// standard-error line a second at most, counting the calls left out in between.
#include "invoke/wrong_key_calls.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pennon::invoke {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

constexpr std::string_view line_start =
    "Pennon-Invoke-Key expected [launch key withheld] but received ";

// A responder that records whether it was answered and when its last copy went away (which the
// transport turns into a network error).
struct Tracked {
    int answered = 0;
    bool released = false;
};
platform::InvokeResponder tracked_responder(const std::shared_ptr<Tracked>& tracked) {
    // Shared by every copy of the responder; marks the release when the last copy goes.
    std::shared_ptr<Tracked> held(tracked.get(), [tracked](Tracked*) { tracked->released = true; });
    return [held](platform::InvokeAnswer) { ++held->answered; };
}

TEST(WrongKeyCalls, HoldsAtMost64AndReleasesTheOldestUnanswered) {
    TimePoint now{};
    WrongKeyCalls calls([&now] { return now; });
    std::vector<std::shared_ptr<Tracked>> tracked;
    for (int i = 0; i < 200; ++i) {
        tracked.push_back(std::make_shared<Tracked>());
        calls.hold("wrong", tracked_responder(tracked.back()));
        EXPECT_EQ(calls.held(), std::min<std::size_t>(i + 1, WrongKeyCalls::held_limit));
    }
    for (std::size_t i = 0; i < tracked.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tracked[i]->answered, 0);  // never answered, released or held
        EXPECT_EQ(tracked[i]->released, i < tracked.size() - WrongKeyCalls::held_limit);
    }
}

TEST(WrongKeyCalls, OneLineASecondCountingTheCallsLeftOut) {
    TimePoint now{};
    WrongKeyCalls calls([&now] { return now; });
    const auto hold = [&](std::string_view key) {
        return calls.hold(key, [](platform::InvokeAnswer) {});
    };
    const auto line = [](std::string_view rest) { return std::string(line_start) + std::string(rest); };

    // (time since start, key, the line written or nothing)
    struct Step {
        std::chrono::milliseconds at;
        std::string key;
        std::optional<std::string> line;
    };
    const std::vector<Step> steps = {
        {0ms, "first", line("first")},
        {0ms, "a", std::nullopt},
        {500ms, "b", std::nullopt},
        {999ms, "c", std::nullopt},
        {1000ms, "second", line("second (3 more since the last line)")},
        {1001ms, "d", std::nullopt},
        {5000ms, "third", line("third (1 more since the last line)")},
        {7000ms, "fourth", line("fourth")},
        // The key received is written printable, never the launch key.
        {9000ms, "new\nline\x1b[0m\\", line("new\\x0Aline\\x1B[0m\\x5C")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        now = TimePoint{} + step.at;
        EXPECT_EQ(hold(step.key), step.line);
    }
}

TEST(WrongKeyCalls, AFloodWritesAHandfulOfLinesAndCountsEveryCall) {
    TimePoint now{};
    WrongKeyCalls calls([&now] { return now; });
    std::size_t lines = 0;
    std::size_t counted = 0;
    const auto count = [&](const std::optional<std::string>& line) {
        if (!line) return;
        ++lines;
        ++counted;
        if (const auto open = line->find(" ("); open != std::string::npos) {
            counted += std::stoul(line->substr(open + 2));
        }
    };
    // 20,000 calls in two seconds, then one more later.
    for (int i = 0; i < 20000; ++i) {
        now = TimePoint{} + std::chrono::microseconds(i * 100);
        count(calls.hold("wrong", [](platform::InvokeAnswer) {}));
    }
    now += 10s;
    count(calls.hold("wrong", [](platform::InvokeAnswer) {}));
    EXPECT_EQ(lines, 3u);  // at 0 s, at 1 s and the late one
    EXPECT_EQ(counted, 20001u);
    EXPECT_EQ(calls.held(), WrongKeyCalls::held_limit);
}

}  // namespace
}  // namespace pennon::invoke
