// The UI thread on GLib: the thread that built the application runs the GLib main loop. Work
// reaches it through the default main context; no exception leaves a GLib callback.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "base/fatal.h"
#include "base/ui_thread.h"

namespace pennon::platform::gtk {

// Queues `task` on the default main context; safe from any thread. The task always runs later,
// never inside this call, so a caller on the UI thread is not re-entered.
void post_task(std::function<void()> task);

// Runs program code inside a GLib callback. An exception is a fault of the program: it ends the
// process as a fatal error instead of unwinding into C code.
template <typename F>
void run_guarded(const char* where, F&& body) noexcept {
    try {
        body();
    } catch (const std::exception& error) {
        fatal(std::string("uncaught exception in ") + where + ": " + error.what());
    } catch (...) {
        fatal(std::string("uncaught exception in ") + where);
    }
}

}  // namespace pennon::platform::gtk
