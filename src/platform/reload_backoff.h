// When a window whose web process ended loads its page again. A page that keeps taking its web
// process down must not make the window spin: the first two ends within a minute reload at once;
// from the third on, each reload waits, 2 s the first time and twice as long each further time, at
// most 60 s. Once a page has stayed up for a minute after it was loaded again, it starts over.
//
// The rule only counts; the caller reads the clock and keeps the timer. No locking: each window
// keeps its own instance and uses it on the UI thread.
#pragma once

#include <chrono>
#include <deque>

namespace pennon::platform {

class ReloadBackoff {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration window = std::chrono::seconds(60);
    static constexpr Clock::duration first_wait = std::chrono::seconds(2);
    static constexpr Clock::duration longest_wait = std::chrono::seconds(60);
    static constexpr std::size_t ends_before_waiting = 3;

    // The web process ended at `now`, after the page was loaded again (or first loaded); gives
    // how long to wait before loading it again, zero for at once. Times must not go backwards.
    Clock::duration wait_after_end(Clock::time_point now);

  private:
    std::deque<Clock::time_point> recent_ends_;  // within `window` of the latest end
    Clock::duration last_wait_{};                // zero while not waiting
    Clock::time_point reloaded_at_{};            // when the last waiting reload was due
};

}  // namespace pennon::platform
