// Page calls as the unit tests make them: a request whose reply records every answer it sends,
// from whichever thread, and the answers read back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/invoke.h"

namespace pennon::testing {

struct RecordedAnswer {
    platform::InvokeAnswer answer;
    std::thread::id thread;
};

// The answers of the replies made with `responder()`. The records outlive the log, so a reply
// that answers after the test has moved on writes into nothing that has gone.
class AnswerLog {
  public:
    platform::InvokeResponder responder() {
        return [state = state_](platform::InvokeAnswer answer) {
            std::lock_guard lock(state->mutex);
            state->answers.push_back({std::move(answer), std::this_thread::get_id()});
            state->arrived.notify_all();
        };
    }

    // Every answer so far, after waiting up to `timeout` for the first one.
    std::vector<RecordedAnswer> wait(std::chrono::milliseconds timeout) {
        std::unique_lock lock(state_->mutex);
        state_->arrived.wait_for(lock, timeout, [this] { return !state_->answers.empty(); });
        return state_->answers;
    }
    std::vector<RecordedAnswer> now() {
        std::lock_guard lock(state_->mutex);
        return state_->answers;
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<RecordedAnswer> answers;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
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
    auto body = nlohmann::json::parse(answer.body, nullptr, false);
    if (!body.is_string()) return std::nullopt;
    return body.get<std::string>();
}

// An answer read back: resolved with a value, or rejected with a text.
struct Answer {
    bool resolved = false;
    nlohmann::json value;  // the resolved value, or the rejection text as a JSON string

    static Answer resolve(nlohmann::json value) { return {true, std::move(value)}; }
    static Answer reject(std::string text) { return {false, std::move(text)}; }
    friend bool operator==(const Answer&, const Answer&) = default;
};

inline void PrintTo(const Answer& answer, std::ostream* out) {
    *out << (answer.resolved ? "resolved " : "rejected ") << answer.value.dump();
}

// Calls `command` with a request carrying `args`, and gives the answers sent by the time it
// returned.
template <typename Command>
std::vector<Answer> call(Command&& command, platform::AppHandle* app, platform::CommandArgs args,
                         std::string name = "test") {
    AnswerLog log;
    command(make_request(std::move(name), std::move(args), log, app));
    std::vector<Answer> answers;
    for (const RecordedAnswer& recorded : log.now()) {
        answers.push_back({recorded.answer.status == 200,
                           nlohmann::json::parse(recorded.answer.body, nullptr, false)});
    }
    return answers;
}

}  // namespace pennon::testing
