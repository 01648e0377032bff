/*
 * Tests spawn_detached and spawn_command from the bridge async runtime. The first two tests hand
 * closures to spawn_detached and watch them through a mutex and condition variable shared with the
 * test thread: one checks that twelve waiting tasks run at once on distinct threads, the other
 * that a task's captures are destroyed after it runs. The third runs four command bodies through
 * spawn_command, records answers in an AnswerLog, and checks that each request gets one answer
 * with a given status and body, and whether an exception line reached standard error.
 */
#include "bridge/async_runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/recorded_answers.h"

namespace pennon::bridge {
namespace {

using namespace std::chrono_literals;

// Tasks that wait (as save_file waits on its dialog) never hold up the next one: every one of
// them runs at the same time, each on a thread of its own.
TEST(AsyncRuntime, WaitingTasksRunSideBySide) {
    // If the runtime ran these one after another, the first task would sit out its full 10 s wait
    // before finishing, so the test thread's 10 s wait for all twelve would fail.
    constexpr int tasks = 12;
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int finished = 0;
    std::set<std::thread::id> threads;
    for (int i = 0; i < tasks; ++i) {
        auto owned = std::make_unique<int>(i);  // a move-only capture, as a request is
        spawn_detached([&, owned = std::move(owned)] {
            std::unique_lock lock(mutex);
            ++running;
            threads.insert(std::this_thread::get_id());
            changed.notify_all();
            // The wait releases the mutex so the other tasks can enter; it returns early only once
            // all twelve have counted themselves in, which proves they were alive at the same
            // time.
            changed.wait_for(lock, 10s, [&] { return running == tasks; });
            ++finished;
            changed.notify_all();
        });
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return finished == tasks; }));
    EXPECT_EQ(running, tasks);
    // Twelve distinct thread ids means each task got a thread of its own, and none of them may be
    // the test's thread.
    EXPECT_EQ(threads.size(), static_cast<std::size_t>(tasks));
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(AsyncRuntime, ATaskIsDestroyedOnceItHasRun) {
    struct Probe {
        std::mutex mutex;
        std::condition_variable gone;
        bool destroyed = false;
    };
    // Shared ownership lets the token's destructor touch the probe even if it runs on the
    // runtime's thread after the test has stopped waiting.
    auto probe = std::make_shared<Probe>();
    struct Token {
        std::shared_ptr<Probe> probe;
        ~Token() {
            // A moved-from token holds no probe, so destroying the temporaries left behind by
            // moves does not mark the probe early.
            if (!probe) return;
            std::lock_guard lock(probe->mutex);
            probe->destroyed = true;
            probe->gone.notify_all();
        }
        Token(std::shared_ptr<Probe> p) : probe(std::move(p)) {}
        // Moving empties the source, so only the one token that still holds the probe reports its
        // destruction.
        Token(Token&& other) noexcept : probe(std::move(other.probe)) {}
    };
    // The closure body is empty; destroyed turns true only when the runtime drops the stored
    // closure that holds the token.
    spawn_detached([token = Token(probe)] {});
    std::unique_lock lock(probe->mutex);
    EXPECT_TRUE(probe->gone.wait_for(lock, 10s, [&] { return probe->destroyed; }));
}

// A command's task answers exactly once, also when its body throws: before answering, after
// answering, or something that is not a std::exception.
TEST(AsyncRuntime, ACommandIsAnsweredOnceWhateverItsBodyDoes) {
    struct Case {
        const char* what;
        CommandBody body;
        int status;
        std::string body_json;
    };
    // Status 400 with the text "internal error in command save_file: " plus the exception's
    // what(), or a fixed text for non-std exceptions, appears only when nothing was answered; a
    // throw after resolving keeps the first 200 answer.
    const Case cases[] = {
        {"answers", [](platform::CommandRequest call) { call.reply.resolve("done"); }, 200,
         R"("done")"},
        {"throws before answering",
         [](platform::CommandRequest) { throw std::runtime_error("disk on fire"); }, 400,
         R"("internal error in command save_file: disk on fire")"},
        {"throws after answering",
         [](platform::CommandRequest call) {
             call.reply.resolve(nullptr);
             throw std::runtime_error("late");
         },
         200, "null"},
        {"throws something else", [](platform::CommandRequest) { throw 7; }, 400,
         R"("internal error in command save_file: an exception of an unknown type")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::AnswerLog log;
        ::testing::internal::CaptureStderr();
        spawn_command(testing::make_request("save_file", nlohmann::json::object(), log), c.body);
        // Waiting returns at the first answer; the log is read again after the pause so that a
        // late second answer would be counted.
        auto answers = log.wait(10s);
        std::this_thread::sleep_for(50ms);  // room for a second answer that must not come
        const std::string logged = ::testing::internal::GetCapturedStderr();
        answers = log.now();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_NE(answers[0].thread, std::this_thread::get_id());
        EXPECT_EQ(answers[0].answer.status, c.status);
        EXPECT_EQ(answers[0].answer.body, c.body_json);
        // An exception line is expected exactly for the three cases whose names start with
        // "throws", including the one that had already answered.
        EXPECT_EQ(logged.find("command save_file ended with an exception") != std::string::npos,
                  std::string(c.what).starts_with("throws"))
            << logged;
    }
}

}  // namespace
}  // namespace pennon::bridge
