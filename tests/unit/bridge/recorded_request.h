// A CommandRequest whose reply records the answers it gets, for the dispatcher's tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/invoke.h"

namespace pennon::testing {

// Each request from make_request carries a reply whose responder adds every answer to an
// AnswerLog, with the id of the thread that delivered it, and then wakes any waiter. A test reads
// the log with wait, which blocks until the first answer arrives or the timeout passes, or with
// now, which never blocks. Both return a copy taken under the lock. rejection_text turns a 400
// answer into its message.
struct RecordedAnswer {
    platform::InvokeAnswer answer;
    std::thread::id thread;
};

class AnswerLog {
  public:
    platform::InvokeResponder responder() {
        // The lambda holds a raw this, so the log must outlive every request made from it.
        return [this](platform::InvokeAnswer answer) {
            std::lock_guard lock(mutex_);
            answers_.push_back({std::move(answer), std::this_thread::get_id()});
            arrived_.notify_all();
        };
    }

    // Every answer so far, after waiting up to `timeout` for the first one.
    std::vector<RecordedAnswer> wait(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        // The predicate also covers answers that arrived before the wait began. After a timeout
        // the returned copy may be empty.
        arrived_.wait_for(lock, timeout, [this] { return !answers_.empty(); });
        return answers_;
    }
    std::vector<RecordedAnswer> now() {
        std::lock_guard lock(mutex_);
        return answers_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<RecordedAnswer> answers_;
};

inline platform::CommandRequest make_request(std::string command, platform::CommandArgs args,
                                             AnswerLog& log, platform::AppHandle* app = nullptr) {
    return platform::CommandRequest{.command = std::move(command),
                                    .args = std::move(args),
                                    .app = app,
                                    .webview_label = "main",
                                    .reply = platform::CommandReply(log.responder()),
                                    .grants = {}};
}

// The text of a rejection: status 400 with a JSON string body.
inline std::optional<std::string> rejection_text(const platform::InvokeAnswer& answer) {
    if (answer.status != 400) return std::nullopt;
    // With exceptions off, bad JSON gives a discarded value, which is not a string, so a malformed
    // body also yields nullopt.
    auto body = nlohmann::json::parse(answer.body, nullptr, false);
    if (!body.is_string()) return std::nullopt;
    return body.get<std::string>();
}

}  // namespace pennon::testing
