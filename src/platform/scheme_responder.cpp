/*
 * Gives each request at most one answer: respond sends the caller's response once, and a responder
 * destroyed or overwritten while still holding its callback sends status 500 instead.
 */
#include <utility>

#include "base/ui_thread.h"
#include "platform/window_shell.h"

namespace pennon::platform {
namespace {

// The answer of a responder dropped unanswered: status 500 with an empty body.
void answer_unanswered(std::function<void(SchemeResponse)>& send) {
    if (!send) return;
    expect_ui_thread();
    SchemeResponse unanswered;
    unanswered.status = 500;
    // The callback is taken out of `send` before it runs, so a respond or destruction reached from
    // inside the callback finds nothing left to send.
    std::exchange(send, nullptr)(std::move(unanswered));
}

}  // namespace

SchemeResponder::SchemeResponder(std::function<void(SchemeResponse)> send)
    : send_(std::move(send)) {}

SchemeResponder::SchemeResponder(SchemeResponder&& other) noexcept
    : send_(std::exchange(other.send_, nullptr)) {}

SchemeResponder& SchemeResponder::operator=(SchemeResponder&& other) noexcept {
    if (this != &other) {
        // The target's own pending request is answered first; the moved-from responder is left
        // empty, so its destructor sends nothing.
        answer_unanswered(send_);
        send_ = std::exchange(other.send_, nullptr);
    }
    return *this;
}

SchemeResponder::~SchemeResponder() {
    answer_unanswered(send_);
}

void SchemeResponder::respond(SchemeResponse response) {
    if (!send_) return;
    expect_ui_thread();
    std::exchange(send_, nullptr)(std::move(response));
}

}  // namespace pennon::platform
