// Work for the UI thread on GLib: the thread that built the application runs the GLib main loop,
// and work reaches it through the default main context; no exception leaves a GLib callback.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace pennon::platform::gtk {

// Queues `task` on the default main context; safe from any thread. The task always runs later,
// never inside this call, so a caller on the UI thread is not re-entered.
void post_task(std::function<void()> task);
// A delay as GLib's timeouts take it: whole milliseconds, from 0 to G_MAXUINT.
guint glib_interval(std::chrono::milliseconds delay);

// Queues `task` on the default main context to run once `delay` has passed; safe from any thread.
void post_task_after(std::chrono::milliseconds delay, std::function<void()> task);

// The priority of work that waits until the loop has no other work ready, the engine's pending
// events included.
inline constexpr gint after_pending_work_priority = G_PRIORITY_LOW;

// Queues `task` on the default main context at `after_pending_work_priority`. Safe from any
// thread.
void post_task_after_pending_work(std::function<void()> task);

}  // namespace pennon::platform::gtk
