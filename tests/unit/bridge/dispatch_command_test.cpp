/*
 * Tests the handler from make_command_handler, which takes a CommandRequest and returns whether it
 * handled the name. An unhandled name returns false and leaves the request unanswered; a handled
 * one is answered once, by the command or with an argument-error text that rejection_text
 * extracts. The SelftestCommand fixture drives the PENNON_SELFTEST switch, and the last test
 * checks that save_file is answered from a worker thread exactly once.
 */
#include "dispatch_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/fake_app.h"
#include "support/recorded_answers.h"

namespace pennon {
namespace {

using namespace std::chrono_literals;

// Case changes, surrounding blanks, a trailing newline, hyphen or camelCase spellings, prefixed
// forms and the empty name must all miss; the arguments carry valid msg and url so a miss cannot
// come from bad arguments.
TEST(DispatchCommand, OnlyTheWholeExactNameIsHandled) {
    for (const char* name :
         {"Selftest", "SELFTEST", "selftest ", " selftest", "selftest\n", "open-url", "openUrl",
          "plugin:app|selftest", "app|open_url", "", "unknown", "print"}) {
        testing::AnswerLog log;
        platform::CommandRequest request =
            testing::make_request(name, nlohmann::json{{"msg", "m"}, {"url", "x"}}, log);
        // The router keeps a copy of the reply, to answer "not found" itself.
        const platform::CommandReply kept = request.reply;
        EXPECT_FALSE(make_command_handler()(std::move(request))) << name;
        EXPECT_TRUE(log.now().empty()) << name << ": an unhandled name gets no answer";
    }
}

// The name is nine bytes ending in NUL; a comparison that stopped at the NUL would wrongly see
// selftest.
TEST(DispatchCommand, ByteExactNameWithEmbeddedNul) {
    testing::AnswerLog log;
    platform::CommandRequest request =
        testing::make_request(std::string("selftest\0", 9), nlohmann::json{{"msg", "m"}}, log);
    const platform::CommandReply kept = request.reply;
    EXPECT_FALSE(make_command_handler()(std::move(request)));
    EXPECT_TRUE(log.now().empty());
}

struct RejectionCase {
    const char* command;
    const char* args;
    const char* text;
};

// For each case the whole answer is the reading error of the first failing key; arguments that are
// not an object give the missing-key text.
TEST(DispatchCommand, ArgumentErrorsAreTheWholeAnswer) {
    const RejectionCase cases[] = {
        {"selftest", R"({"msg": 5})",
         "invalid args `msg` for command `selftest`: invalid type: integer `5`, expected a string"},
        {"selftest", R"({"msg": null})",
         "invalid args `msg` for command `selftest`: invalid type: null, expected a string"},
        {"open_url", "{}",
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
        {"open_url", R"(["https://www.example.com/"])",
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
        // The first failing key stops the reading: `name` is never looked at.
        {"print_html", R"({"html": 1})",
         "invalid args `html` for command `print_html`: invalid type: integer `1`, expected a "
         "string"},
        {"print_silent", R"({"html": "x", "printer": false})",
         "invalid args `printer` for command `print_silent`: invalid type: boolean `false`, "
         "expected a string"},
        {"drawer", R"({"printer": {}})",
         "invalid args `printer` for command `drawer`: invalid type: map, expected a string"},
    };
    for (const auto& c : cases) {
        testing::AnswerLog log;
        EXPECT_TRUE(make_command_handler()(
            testing::make_request(c.command, nlohmann::json::parse(c.args), log)))
            << c.command;
        const auto answers = log.wait(5s);  // the spooler's commands answer from a worker
        ASSERT_EQ(answers.size(), 1u) << c.command << " " << c.args;
        EXPECT_EQ(testing::rejection_text(answers[0].answer), c.text);
    }
}

// The log is read without waiting, so open_url's rejection must already be given when the handler
// returns.
TEST(DispatchCommand, BytesPayloadIsAnArgumentError) {
    testing::AnswerLog log;
    EXPECT_TRUE(make_command_handler()(
        testing::make_request("open_url", std::vector<std::uint8_t>{'h', 't'}, log)));
    const auto answers = log.now();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(testing::rejection_text(answers[0].answer),
              "invalid args `url` for command `open_url`: command open_url expected a value for "
              "key url but the IPC call used a bytes payload");
}

class SelftestCommand : public ::testing::Test {
  protected:
    // Clearing the variable keeps the mode off for whatever test runs next.
    void TearDown() override { unsetenv("PENNON_SELFTEST"); }

    // The answer, with what the call wrote to standard error.
    std::pair<platform::InvokeAnswer, std::string> call(const char* msg) {
        testing::AnswerLog log;
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(make_command_handler()(
            testing::make_request("selftest", nlohmann::json{{"msg", msg}}, log)));
        std::string written = ::testing::internal::GetCapturedStderr();
        const auto answers = log.now();
        EXPECT_EQ(answers.size(), 1u);
        // A default answer stands in when none came, so the caller's checks still run after the
        // count check fails.
        return {answers.empty() ? platform::InvokeAnswer{} : answers[0].answer, written};
    }
};

// selftest always answers 200 with a null body; only while the variable is set does it also write
// "SELFTEST ", the message and a newline to standard error, even for an empty message.
TEST_F(SelftestCommand, WritesTheMessageOnlyWhileTheModeIsOn) {
    unsetenv("PENNON_SELFTEST");
    auto [off_answer, off_written] = call("bridge=true ua=x");
    EXPECT_EQ(off_answer.status, 200);
    EXPECT_EQ(off_answer.body, "null");
    EXPECT_EQ(off_written, "");

    setenv("PENNON_SELFTEST", "", 1);  // empty counts as set, and it is read at every call
    auto [on_answer, on_written] = call("bridge=true ua=Mozilla/5.0 تجربة");
    EXPECT_EQ(on_answer.status, 200);
    EXPECT_EQ(on_answer.body, "null");
    EXPECT_EQ(on_written, "SELFTEST bridge=true ua=Mozilla/5.0 تجربة\n");

    auto [empty_answer, empty_written] = call("");
    EXPECT_EQ(empty_answer.body, "null");
    EXPECT_EQ(empty_written, "SELFTEST \n");
}

// The request carries b64 but no name, so the task's first key read fails.
TEST(DispatchCommand, SaveFileIsAnsweredOnceFromAWorker) {
    // A call without `name` is refused before anything is decoded or shown, by the task.
    testing::AnswerLog log;
    testing::FakeApp app;
    EXPECT_TRUE(make_command_handler()(
        testing::make_request("save_file", nlohmann::json{{"b64", "QQ=="}}, log, &app)));
    const auto answers = log.wait(5s);
    ASSERT_EQ(answers.size(), 1u);
    // The answer comes from a thread other than the test's, so it is given by the spawned task and
    // not inline.
    EXPECT_NE(answers[0].thread, std::this_thread::get_id());
    EXPECT_EQ(testing::rejection_text(answers[0].answer),
              "invalid args `name` for command `save_file`: command save_file missing required "
              "key name");
    // After the pause, the count must still be one: the refusal is the only answer.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(log.now().size(), 1u);
}

}  // namespace
}  // namespace pennon
