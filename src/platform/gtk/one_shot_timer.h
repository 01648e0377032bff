// A task that runs once on the UI thread's main loop after a delay. The timer owns its pending
// run: starting it again or destroying it cancels the run. UI thread only.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace pennon::platform::gtk {

class OneShotTimer {
  public:
    OneShotTimer() = default;
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;
    ~OneShotTimer();

    // The task may destroy the timer's owner: the timer is no longer touched once it runs.
    void start(std::chrono::milliseconds delay, std::function<void()> task);
    // Runs the task once the loop has no other work ready, the engine's pending events included.
    void start_after_pending_work(std::function<void()> task);
    void cancel();
    bool pending() const { return source_id_ != 0; }

  private:
    static gboolean fire(gpointer self);

    guint source_id_ = 0;
    std::function<void()> task_;
};

}  // namespace pennon::platform::gtk
