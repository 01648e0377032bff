/*
 * Checks SchemeResponder's one-answer rule. The first respond is delivered and later ones are
 * dropped, and a responder destroyed or assigned over while unanswered sends a 500. A move hands
 * over the duty to answer, and answering or dropping an unanswered responder off the UI thread
 * ends the process.
 */
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "base/ui_thread.h"
#include "platform/window_shell.h"

namespace pennon::platform {
namespace {

TEST(SchemeResponder, AnswersExactlyOnceAndFiveHundredWhenDropped) {
    // This thread must claim the UI thread first, because that is the thread the responder's uses
    // are checked against.
    claim_ui_thread();
    std::vector<int> sent;
    const auto record = [&](SchemeResponse response) { sent.push_back(response.status); };

    {
        SchemeResponder responder(record);
        responder.respond(SchemeResponse{200, {}, "ok"});
        responder.respond(SchemeResponse{201, {}, "again"});
    }
    EXPECT_EQ(sent, (std::vector<int>{200}));

    sent.clear();
    { SchemeResponder dropped(record); }
    EXPECT_EQ(sent, (std::vector<int>{500}));

    sent.clear();
    {
        SchemeResponder first(record);
        SchemeResponder moved(std::move(first));
        moved.respond(SchemeResponse{204, {}, ""});
    }
    EXPECT_EQ(sent, (std::vector<int>{204}));

    // Assigning over an unanswered responder drops it.
    sent.clear();
    {
        SchemeResponder target(record);
        // The old target sends its 500 before the new one takes its place; the new one is then
        // dropped at scope end and sends its own 500, negated here to tell the two apart.
        target =
            SchemeResponder([&](SchemeResponse response) { sent.push_back(-response.status); });
    }
    EXPECT_EQ(sent, (std::vector<int>{500, -500}));
}

// An answer, or the drop of an unanswered responder, off the UI thread ends the process.
TEST(SchemeResponderDeathTest, UseOffTheUiThreadIsFatal) {
    claim_ui_thread();
    // Runs the lambda on a fresh thread and joins it, so the responder is used off the UI thread.
    const auto elsewhere = [](auto use) { std::thread(std::move(use)).join(); };
    EXPECT_DEATH(
        elsewhere([] { SchemeResponder([](SchemeResponse) {}).respond(SchemeResponse{}); }),
        "panicked at .*scheme_responder.cpp.*\ncalled off the UI thread");
    EXPECT_DEATH(elsewhere([] { SchemeResponder dropped([](SchemeResponse) {}); }),
                 "called off the UI thread");
    // A responder that has answered may go anywhere.
    SchemeResponder answered([](SchemeResponse) {});
    answered.respond(SchemeResponse{});
    // Destroying an answered responder, moved into another thread, does not end the process.
    elsewhere([moved = std::move(answered)] {});
}

}  // namespace
}  // namespace pennon::platform
