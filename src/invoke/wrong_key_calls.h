// Calls of the invoke channel whose key is not the launch key. They are never answered: each is
// held, so that its request does not settle, but only a few at a time, and the standard-error line
// that reports them is written at most once a second. A page that sends wrong keys without end
// costs neither memory nor a flood of lines.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/invoke.h"

namespace pennon::invoke {

// Used on one thread at a time: the invoke router's, the UI thread.
class WrongKeyCalls {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Beyond this many held calls the oldest is released unanswered: its request ends as a
    // network error.
    static constexpr std::size_t held_limit = 64;
    static constexpr std::chrono::seconds line_interval{1};

    explicit WrongKeyCalls(Clock clock = std::chrono::steady_clock::now);

    // Holds the call. Returns the line to write to standard error for it (without its line end),
    // or nothing when a line was written less than `line_interval` ago; a line counts the calls
    // left out since the line before it. The line names the key header and the key received,
    // never the launch key.
    std::optional<std::string> hold(std::string_view received_key, platform::InvokeResponder respond);

    std::size_t held() const { return held_.size(); }

  private:
    Clock clock_;
    std::deque<platform::InvokeResponder> held_;
    std::optional<std::chrono::steady_clock::time_point> last_line_;
    std::size_t left_out_ = 0;  // calls without a line since the last line
};

}  // namespace pennon::invoke
