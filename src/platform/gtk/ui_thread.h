// The UI thread: the thread that built the application and runs the GLib main loop. Work reaches
// it through the default main context; no exception leaves a GLib callback.
#pragma once

#include <functional>

namespace pennon::platform::gtk {

// Marks the calling thread as the UI thread.
void claim_ui_thread();
bool on_ui_thread();

// Queues `task` on the default main context; safe from any thread. The task always runs later,
// never inside this call, so a caller on the UI thread is not re-entered.
void post_task(std::function<void()> task);

}  // namespace pennon::platform::gtk
