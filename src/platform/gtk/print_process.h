// The web process that print windows share. Every print window's view is made related to one hidden
// anchor view, so that the engine runs all print pages in one process of their own: a receipt
// never waits for a process to start, and never shares one with the application's pages.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "platform/gtk/gobject_ref.h"
#include "platform/window_shell.h"

namespace pennon::platform::gtk {

// UI thread only.
class PrintProcess {
  public:
    // Told once for each process that ends, with its number and how its windows go; from the
    // main loop, never from inside the engine's signal.
    using ProcessEnded = std::function<void(std::uint64_t process, WindowEnd end)>;
    PrintProcess(WebKitWebContext* context, ProcessEnded on_process_ended);
    PrintProcess(const PrintProcess&) = delete;
    PrintProcess& operator=(const PrintProcess&) = delete;
    ~PrintProcess();

    // The view that a print window's view is made related to, and which process of the print
    // windows that is: each new anchor has a number of its own.
    struct Anchor {
        WebKitWebView* view;
        std::uint64_t process;
    };
    // The anchor is made on first use and loads nothing itself; the engine starts its process
    // when the first print page loads. Once that process has ended (a crash, the system or the
    // shell ending it) a new anchor is made, so the next print starts a fresh process rather than
    // going to the old one.
    Anchor anchor();
    // A print window heard that its process ended. The engine does not tell every view of a
    // process that dies (a page still loading may never hear of it), nor the anchor before the
    // windows: a window that a print window's end opens at once must not be made related to the
    // dead process.
    void process_ended(std::uint64_t process, WindowEnd end);
    // How that process ended, once a window told the shell.
    std::optional<WindowEnd> end_of(std::uint64_t process) const;

  private:
    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer self);
    void drop_anchor();

    WebKitWebContext* context_;
    ProcessEnded on_process_ended_;
    GRef<WebKitWebView> anchor_;
    std::uint64_t anchor_process_ = 0;  // the number of the current anchor's process
    std::map<std::uint64_t, WindowEnd> ended_;  // the processes that ended, by number
};

}  // namespace pennon::platform::gtk
