// The window shell on GTK and WebKitGTK: the engine's context with its profile and private
// schemes, and the windows by label.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "platform/gtk/gobject_ref.h"
#include "platform/gtk/print_process.h"
#include "platform/gtk/scheme_request.h"
#include "platform/gtk/shell_window.h"
#include "platform/window_shell.h"

namespace pennon::platform::gtk {

class GtkShell final : public AppHandle {
  public:
    // The internals object, with the key, is defined only in top documents of `invoke_origins`.
    GtkShell(config::AppContext context, InvokeRouter invoke_router, const std::string& invoke_key,
             const std::vector<std::string>& invoke_origins, DownloadHandler download_handler);
    ~GtkShell() override;

    // Creates the engine's context with the application's profile folders and registers the
    // private schemes (and the invoke channel's scheme when there is a router).
    Result<void> start(std::vector<std::pair<std::string, SchemeHandler>> schemes);

    // Called when a window is destroyed, however that happened: drops the window, runs its
    // window-closed hook, and ends the event loop when no window is left.
    void forget_window(const ShellWindow& window);
    // Closes the print windows made related to that print process, which has ended.
    void close_print_windows_of(std::uint64_t process, WindowEnd end);

    const config::AppContext& context() const override { return context_; }
    Result<void> build_window(WindowBuilder builder) override;
    bool has_window(const std::string& label) const override;
    std::optional<std::string> window_title(const std::string& label) const override;
    void close_window(const std::string& label) override;
    void unminimize_and_focus(const std::string& label) override;
    void evaluate_script(const std::string& label, std::string script) override;
    bool is_registered_scheme(const std::string& name) const override;
    void open_print_dialog(const std::string& label) override;
    Result<void> print_silently(const std::string& label, const SilentPrintSettings& settings,
                                std::function<void(PrintOutcome)> on_finished) override;
    void post_to_ui_thread(std::function<void()> task) override;
    void post_to_ui_thread_after(std::chrono::milliseconds delay,
                                 std::function<void()> task) override;

  private:
    struct RegisteredScheme;
    struct SilentPrint;

    ShellWindow* find_window(const std::string& label) const;
    std::string label_of(WebKitWebView* view) const;
    void register_scheme(const std::string& name, SchemeHandler handler);
    void serve_invoke_request(SchemeRequest request, std::shared_ptr<PendingSchemeRequest> pending);
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer scheme);
    static void on_initialize_web_extensions(WebKitWebContext* context, gpointer self);
    static void on_download_started(WebKitWebContext* context, WebKitDownload* download,
                                    gpointer self);
    static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name,
                                          gpointer self);
    static void on_download_failed(WebKitDownload* download, GError* error, gpointer self);
    static void on_download_finished(WebKitDownload* download, gpointer self);
    static void on_silent_print_failed(WebKitPrintOperation* operation, GError* error,
                                       gpointer print);
    static void on_silent_print_finished(WebKitPrintOperation* operation, gpointer print);
    static void finish_silent_print(const SilentPrint& print, PrintOutcome outcome);

    config::AppContext context_;
    InvokeRouter invoke_router_;
    std::optional<InternalsScript> internals_script_;  // none without an invoke router
    DownloadHandler download_handler_;
    std::string web_extension_folder_;
    std::string download_folder_;  // where the engine puts a download until the user saves it
    GRef<WebKitWebContext> web_context_;
    std::optional<PrintProcess> print_process_;  // made with the web context
    std::set<std::string> scheme_names_;
    std::map<std::string, std::unique_ptr<ShellWindow>> windows_;
};

}  // namespace pennon::platform::gtk
