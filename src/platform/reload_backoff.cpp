/*
 * Counts recent ends until the third within a minute, then doubles the wait for each end that
 * comes within a minute of the last due reload.
 */
#include "platform/reload_backoff.h"

#include <algorithm>

namespace pennon::platform {

ReloadBackoff::Clock::duration ReloadBackoff::wait_after_end(Clock::time_point now) {
    if (last_wait_ > Clock::duration::zero()) {
        if (now - reloaded_at_ < window) {
            // Example: while each end comes within a minute of the previous reload, waits go 2, 4,
            // 8, 16, 32, 60, 60 s.
            last_wait_ = std::min(last_wait_ * 2, longest_wait);
            reloaded_at_ = now + last_wait_;
            return last_wait_;
        }
        // The page stayed up for a minute after its last reload.
        last_wait_ = Clock::duration::zero();
    }

    while (!recent_ends_.empty() && now - recent_ends_.front() >= window) recent_ends_.pop_front();
    recent_ends_.push_back(now);
    if (recent_ends_.size() < ends_before_waiting) return Clock::duration::zero();

    // Clearing means counting starts afresh once waiting stops.
    recent_ends_.clear();
    last_wait_ = first_wait;
    reloaded_at_ = now + last_wait_;
    return last_wait_;
}

}  // namespace pennon::platform
