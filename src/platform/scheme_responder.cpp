#include <utility>

#include "platform/window_shell.h"

namespace pennon::platform {

SchemeResponder::SchemeResponder(std::function<void(SchemeResponse)> send)
    : send_(std::move(send)) {}

SchemeResponder::SchemeResponder(SchemeResponder&& other) noexcept
    : send_(std::exchange(other.send_, nullptr)) {}

SchemeResponder& SchemeResponder::operator=(SchemeResponder&& other) noexcept {
    if (this != &other) {
        if (send_) {
            SchemeResponse unanswered;
            unanswered.status = 500;
            std::exchange(send_, nullptr)(std::move(unanswered));
        }
        send_ = std::exchange(other.send_, nullptr);
    }
    return *this;
}

SchemeResponder::~SchemeResponder() {
    if (send_) {
        SchemeResponse unanswered;
        unanswered.status = 500;
        send_(std::move(unanswered));
    }
}

void SchemeResponder::respond(SchemeResponse response) {
    if (send_) std::exchange(send_, nullptr)(std::move(response));
}

}  // namespace pennon::platform
