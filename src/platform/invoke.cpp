#include "platform/invoke.h"

#include <utility>

namespace pennon::platform {

struct CommandReply::Shared {
    std::atomic<bool> answered{false};
    InvokeResponder respond;
};

CommandReply::CommandReply(InvokeResponder respond) : shared_(std::make_shared<Shared>()) {
    shared_->respond = std::move(respond);
}

namespace {

// Strings that are not UTF-8 are written with replacement characters rather than failing.
std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void CommandReply::resolve(nlohmann::json value) {
    if (!shared_ || shared_->answered.exchange(true)) return;
    InvokeResponder respond = std::move(shared_->respond);
    if (respond) respond(InvokeAnswer{200, "application/json", json_text(value)});
}

void CommandReply::reject(std::string text) {
    if (!shared_ || shared_->answered.exchange(true)) return;
    InvokeResponder respond = std::move(shared_->respond);
    if (respond) respond(InvokeAnswer{400, "application/json", json_text(std::move(text))});
}

}  // namespace pennon::platform
