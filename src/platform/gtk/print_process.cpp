#include "platform/gtk/print_process.h"

#include <utility>

#include "base/ui_thread.h"
#include "platform/gtk/shell_window.h"
#include "platform/gtk/ui_thread.h"

namespace pennon::platform::gtk {

PrintProcess::PrintProcess(WebKitWebContext* context, ProcessEnded on_process_ended)
    : context_(context), on_process_ended_(std::move(on_process_ended)) {}

PrintProcess::~PrintProcess() {
    drop_anchor();
}

PrintProcess::Anchor PrintProcess::anchor() {
    expect_ui_thread();
    if (ended_.contains(anchor_process_)) drop_anchor();
    if (!anchor_) {
        // Never put in a window: the anchor only names the process.
        anchor_ = GRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr))));
        g_signal_connect(anchor_.get(), "web-process-terminated",
                         G_CALLBACK(on_web_process_terminated), this);
        ++anchor_process_;
    }
    return {anchor_.get(), anchor_process_};
}

void PrintProcess::process_ended(std::uint64_t process, WindowEnd end) {
    expect_ui_thread();
    // A window of an earlier process tells nothing about the current one, and an end is told once.
    if (process != anchor_process_ || ended_.contains(process)) return;
    ended_.emplace(process, end);
    post_task([this, process, end] { on_process_ended_(process, end); });
}

std::optional<WindowEnd> PrintProcess::end_of(std::uint64_t process) const {
    const auto found = ended_.find(process);
    if (found == ended_.end()) return std::nullopt;
    return found->second;
}

void PrintProcess::on_web_process_terminated(WebKitWebView*,
                                             WebKitWebProcessTerminationReason reason,
                                             gpointer data) {
    // The anchor is not released inside its own signal; the next print replaces it.
    auto* self = static_cast<PrintProcess*>(data);
    self->process_ended(self->anchor_process_, window_end_after(reason));
}

void PrintProcess::drop_anchor() {
    if (anchor_) g_signal_handlers_disconnect_by_data(anchor_.get(), this);
    anchor_ = GRef<WebKitWebView>();
}

}  // namespace pennon::platform::gtk
