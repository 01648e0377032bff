#include "platform/gtk/print_process.h"

#include "base/ui_thread.h"

namespace pennon::platform::gtk {

PrintProcess::PrintProcess(WebKitWebContext* context) : context_(context) {}

PrintProcess::~PrintProcess() {
    drop_anchor();
}

WebKitWebView* PrintProcess::anchor() {
    expect_ui_thread();
    if (anchor_process_ended_) drop_anchor();
    if (!anchor_) {
        // Never put in a window: the anchor only names the process.
        anchor_ = GRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr))));
        g_signal_connect(anchor_.get(), "web-process-terminated",
                         G_CALLBACK(on_web_process_terminated), this);
    }
    return anchor_.get();
}

void PrintProcess::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                             gpointer data) {
    // The anchor is not released inside its own signal; the next print replaces it.
    static_cast<PrintProcess*>(data)->anchor_process_ended_ = true;
}

void PrintProcess::drop_anchor() {
    if (anchor_) g_signal_handlers_disconnect_by_data(anchor_.get(), this);
    anchor_ = GRef<WebKitWebView>();
    anchor_process_ended_ = false;
}

}  // namespace pennon::platform::gtk
