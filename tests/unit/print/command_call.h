// Calls a page command with a request whose reply records its answers, for the print tests.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/invoke.h"

namespace pennon::testing {

// The one answer a command gave: resolved with a value, or rejected with a text.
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

// Calls `command` with a request carrying `args`, and gives the answers it sent.
template <typename Command>
std::vector<Answer> call(Command&& command, platform::AppHandle* app, platform::CommandArgs args,
                         std::string name = "test") {
    auto answers = std::make_shared<std::vector<Answer>>();
    platform::CommandReply reply([answers](platform::InvokeAnswer answer) {
        auto body = nlohmann::json::parse(answer.body, nullptr, false);
        answers->push_back({answer.status == 200, std::move(body)});
    });
    command(platform::CommandRequest{
        std::move(name), std::move(args), app, "main", std::move(reply), {}});
    return *answers;
}

}  // namespace pennon::testing
