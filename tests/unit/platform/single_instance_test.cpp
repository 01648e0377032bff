// The guard between real processes: the first instance is this test, a second launch is a death
// test's child, and the messages travel over the real socket.
#include "platform/single_instance.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/ui_thread.h"
#include "platform/posix/unique_fd.h"

namespace pennon::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* identifier = "test.pennon.desktop";

struct Received {
    std::vector<std::string> args;
    std::string cwd;
};

// Forks a second launch and serves it from this thread's main context, as the UI thread would,
// until it ends; gives its wait status. No other thread runs at the fork, so the child's leak check
// sees nothing that only another thread's stack holds.
int second_launch_served_here() {
    const pid_t child = ::fork();
    if (child == 0) {
        (void)claim_single_instance(identifier, [](std::vector<std::string>, std::string) {});
        ::_exit(99);  // not reached: a second launch ends inside the claim
    }
    std::optional<int> status;
    g_child_watch_add(
        child,
        [](GPid, gint wait_status, gpointer out) {
            *static_cast<std::optional<int>*>(out) = wait_status;
        },
        &status);
    while (!status) g_main_context_iteration(nullptr, TRUE);
    return *status;
}

bool can_connect(const fs::path& path) {
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
    return ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) ==
           0;
}

// A socket file that nobody listens on, as a first instance that crashed leaves it.
void leave_stale_socket(const fs::path& path) {
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)),
              0);
    ASSERT_EQ(::listen(socket.get(), 1), 0);
}

std::vector<std::string> command_line() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(file, arg, '\0');) args.push_back(arg);
    return args;
}

class SingleInstance : public ::testing::Test {
  protected:
    void SetUp() override {
        // This thread stands for the UI thread, on which the application makes the claim.
        claim_ui_thread();
        // The second launch is forked from here, so that it finds this process's runtime folder.
        GTEST_FLAG_SET(death_test_style, "fast");
        std::string pattern = (fs::temp_directory_path() / "pennon-runtime-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        runtime_ = pattern;
        const char* saved = std::getenv("XDG_RUNTIME_DIR");
        if (saved != nullptr) saved_runtime_ = saved;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_runtime_) {
            ::setenv("XDG_RUNTIME_DIR", saved_runtime_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        fs::remove_all(runtime_);
    }

    fs::path lock_path() const { return runtime_ / (std::string(identifier) + "-sim"); }
    fs::path socket_path() const { return runtime_ / (std::string(identifier) + "-siw"); }

    std::unique_ptr<SingleInstanceGuard> claim_first() {
        auto guard = claim_single_instance(
            identifier, [this](std::vector<std::string> args, std::string cwd) {
                received_.push_back({std::move(args), std::move(cwd)});
            });
        EXPECT_TRUE(guard.ok());
        return guard.ok() ? std::move(guard).value() : nullptr;
    }

    std::vector<Received> received() { return received_; }

    fs::path runtime_;
    std::optional<std::string> saved_runtime_;
    std::vector<Received> received_;
};

TEST_F(SingleInstance, SecondLaunchHandsOverItsDirectoryAndArgumentsAndExitsWithZero) {
    auto guard = claim_first();
    ASSERT_TRUE(guard);

    const auto started = std::chrono::steady_clock::now();
    const int status = second_launch_served_here();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto took = std::chrono::steady_clock::now() - started;

    const auto messages = received();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].cwd, fs::current_path().string());
    // The child is a fork of this test program: the same command line, argv[0] first.
    EXPECT_EQ(messages[0].args, command_line());
    ASSERT_FALSE(messages[0].args.empty());
    EXPECT_EQ(fs::path(messages[0].args[0]).filename(), "unit_platform");
    // Answered as soon as the callback ran, not after the ten-second wait.
    EXPECT_LT(took, 5s);
}

TEST_F(SingleInstance, OrderlyEndRemovesTheSocketAndReleasesTheLock) {
    auto guard = claim_first();
    ASSERT_TRUE(guard);
    EXPECT_TRUE(can_connect(socket_path()));
    guard.reset();

    EXPECT_FALSE(fs::exists(socket_path()));
    {
        UniqueFd lock(::open(lock_path().c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(lock);
        ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
    }

    // The next launch is a first instance again.
    guard = claim_first();
    EXPECT_TRUE(guard);
}

TEST_F(SingleInstance, StaleSocketIsTakenOver) {
    leave_stale_socket(socket_path());
    ASSERT_TRUE(fs::is_socket(socket_path()));
    ASSERT_FALSE(can_connect(socket_path()));

    auto guard = claim_first();
    ASSERT_TRUE(guard);
    EXPECT_TRUE(can_connect(socket_path()));
}

TEST_F(SingleInstance, SecondLaunchWithoutAListenerEndsAfterItsSearch) {
    // The lock is held but nobody listens: the second launch looks 40 times, 25 ms apart.
    UniqueFd lock(::open(lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        { (void)claim_single_instance(identifier, [](std::vector<std::string>, std::string) {}); },
        ::testing::ExitedWithCode(0), "");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, 39 * 25ms);
    EXPECT_LT(took, 5s);
}

}  // namespace
}  // namespace pennon::platform
