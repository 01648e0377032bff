#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/window_shell.h"

namespace pennon::platform {
namespace {

TEST(SchemeResponder, AnswersExactlyOnceAndFiveHundredWhenDropped) {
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
        target =
            SchemeResponder([&](SchemeResponse response) { sent.push_back(-response.status); });
    }
    EXPECT_EQ(sent, (std::vector<int>{500, -500}));
}

}  // namespace
}  // namespace pennon::platform
