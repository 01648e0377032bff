#include "bridge/async_runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace pennon::bridge {
namespace {

using namespace std::chrono_literals;

// Tasks that wait (as save_file waits on its dialog) never hold up the next one: every one of
// them runs at the same time, each on a thread of its own.
TEST(AsyncRuntime, WaitingTasksRunSideBySide) {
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
            changed.wait_for(lock, 10s, [&] { return running == tasks; });
            ++finished;
            changed.notify_all();
        });
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return finished == tasks; }));
    EXPECT_EQ(running, tasks);
    EXPECT_EQ(threads.size(), static_cast<std::size_t>(tasks));
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(AsyncRuntime, ATaskIsDestroyedOnceItHasRun) {
    struct Probe {
        std::mutex mutex;
        std::condition_variable gone;
        bool destroyed = false;
    };
    auto probe = std::make_shared<Probe>();
    struct Token {
        std::shared_ptr<Probe> probe;
        ~Token() {
            if (!probe) return;
            std::lock_guard lock(probe->mutex);
            probe->destroyed = true;
            probe->gone.notify_all();
        }
        Token(std::shared_ptr<Probe> p) : probe(std::move(p)) {}
        Token(Token&& other) noexcept : probe(std::move(other.probe)) {}
    };
    spawn_detached([token = Token(probe)] {});
    std::unique_lock lock(probe->mutex);
    EXPECT_TRUE(probe->gone.wait_for(lock, 10s, [&] { return probe->destroyed; }));
}

}  // namespace
}  // namespace pennon::bridge
