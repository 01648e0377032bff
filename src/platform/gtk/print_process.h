// The web process that print windows share. Every print window's view is made related to one hidden
// anchor view, so that the engine runs all print pages in one process of their own: a receipt
// never waits for a process to start, and never shares one with the application's pages.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/gtk/gobject_ref.h"

namespace pennon::platform::gtk {

// UI thread only.
class PrintProcess {
  public:
    explicit PrintProcess(WebKitWebContext* context);
    PrintProcess(const PrintProcess&) = delete;
    PrintProcess& operator=(const PrintProcess&) = delete;
    ~PrintProcess();

    // The view that a print window's view is made related to. The anchor is made on first use and
    // loads nothing itself; the engine starts its process when the first print page loads. Once
    // that process has ended (a crash, the system ending it) a new anchor is made, so the next
    // print starts a fresh process rather than relying on the old one.
    WebKitWebView* anchor();

  private:
    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer self);
    void drop_anchor();

    WebKitWebContext* context_;
    GRef<WebKitWebView> anchor_;
    bool anchor_process_ended_ = false;
};

}  // namespace pennon::platform::gtk
