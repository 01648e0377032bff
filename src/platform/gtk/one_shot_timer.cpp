/*
 * Each start arms one GLib source whose callback receives the timer itself, after cancel has
 * removed any earlier source and task, so restarting or destroying the timer drops a pending run.
 * When the source fires, the callback clears the id and takes the task before running it.
 */
#include "platform/gtk/one_shot_timer.h"

#include <utility>

#include "base/fatal.h"
#include "base/ui_thread.h"
#include "platform/gtk/ui_thread.h"

namespace pennon::platform::gtk {

OneShotTimer::~OneShotTimer() {
    cancel();
}

void OneShotTimer::start(std::chrono::milliseconds delay, std::function<void()> task) {
    expect_ui_thread();
    cancel();
    task_ = std::move(task);
    source_id_ = g_timeout_add(glib_interval(delay), fire, this);
}

void OneShotTimer::start_after_pending_work(std::function<void()> task) {
    expect_ui_thread();
    cancel();
    task_ = std::move(task);
    source_id_ = g_idle_add_full(after_pending_work_priority, fire, this, nullptr);
}

void OneShotTimer::cancel() {
    expect_ui_thread();
    if (source_id_ != 0) g_source_remove(std::exchange(source_id_, 0));
    task_ = nullptr;
}

gboolean OneShotTimer::fire(gpointer data) {
    auto* self = static_cast<OneShotTimer*>(data);
    self->source_id_ = 0;
    // The task is moved out before it runs, so it may restart or destroy the timer without freeing
    // the function mid-call.
    const std::function<void()> task = std::exchange(self->task_, nullptr);
    run_guarded("a timer", [&] { task(); });
    return G_SOURCE_REMOVE;
}

}  // namespace pennon::platform::gtk
