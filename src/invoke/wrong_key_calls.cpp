#include "invoke/wrong_key_calls.h"

#include <utility>

namespace pennon::invoke {
namespace {

// Stands in the line where the launch key would be: the key is a secret.
constexpr std::string_view key_placeholder = "[launch key withheld]";

// The received key as one line of printable text: other bytes are written as "\xNN".
std::string printable(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char byte : text) {
        if (byte >= 0x20 && byte != 0x7F && byte != '\\') {
            out.push_back(static_cast<char>(byte));
        } else {
            out += "\\x";
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0xF]);
        }
    }
    return out;
}

}  // namespace

WrongKeyCalls::WrongKeyCalls(Clock clock) : clock_(std::move(clock)) {}

std::optional<std::string> WrongKeyCalls::hold(std::string_view received_key,
                                               platform::InvokeResponder respond) {
    held_.push_back(std::move(respond));
    if (held_.size() > held_limit) held_.pop_front();  // released unanswered

    const auto now = clock_();
    if (last_line_ && now - *last_line_ < line_interval) {
        ++left_out_;
        return std::nullopt;
    }
    last_line_ = now;
    std::string line = std::string(platform::invoke_key_header) + " expected " +
                       std::string(key_placeholder) + " but received " + printable(received_key);
    if (left_out_ > 0) {
        line += " (" + std::to_string(left_out_) + " more since the last line)";
        left_out_ = 0;
    }
    return line;
}

}  // namespace pennon::invoke
