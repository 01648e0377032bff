#include "platform/invoke.h"

#include <utility>

namespace pennon::platform {

namespace {

// Strings that are not UTF-8 are written with replacement characters rather than failing.
std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

InvokeAnswer resolution(const nlohmann::json& value) {
    return InvokeAnswer{200, "application/json", json_text(value)};
}

InvokeAnswer rejection(std::string text) {
    return InvokeAnswer{400, "application/json", json_text(std::move(text))};
}

}  // namespace

struct CommandReply::Shared {
    std::atomic<bool> answered{false};
    InvokeResponder respond;

    // The first answer goes out; later ones are dropped.
    void answer(InvokeAnswer answer) {
        if (answered.exchange(true)) return;
        if (InvokeResponder taken = std::move(respond)) taken(std::move(answer));
    }
    // The last copy of the reply is gone.
    ~Shared() { answer(rejection(std::string(unanswered_command_text))); }
};

CommandReply::CommandReply(InvokeResponder respond) : shared_(std::make_shared<Shared>()) {
    shared_->respond = std::move(respond);
}

void CommandReply::resolve(nlohmann::json value) {
    if (shared_) shared_->answer(resolution(value));
}

void CommandReply::reject(std::string text) {
    if (shared_) shared_->answer(rejection(std::move(text)));
}

}  // namespace pennon::platform
