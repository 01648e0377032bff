// One window of the shell: a GtkWindow holding one WebKitWebView, both known by the same label.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/gtk/gobject_ref.h"
#include "platform/gtk/one_shot_timer.h"
#include "platform/reload_backoff.h"
#include "platform/window_shell.h"

namespace pennon::platform::gtk {

class GtkShell;
class PrintProcess;

// The page-side internals object's script and the engine's allow list for it: URL patterns
// ("<origin>/*") of the documents the engine injects it into. The script checks its document
// again itself, port and origin included.
struct InternalsScript {
    std::string source;
    std::vector<std::string> url_patterns;
};

// How a window goes whose web process ended for that reason.
WindowEnd window_end_after(WebKitWebProcessTerminationReason reason);

// How long a print window whose process ended waits for its prints to finish: the engine reports
// every print finished, but a window that waited for good would keep the program from ending.
inline constexpr std::chrono::milliseconds print_end_grace{30'000};

class ShellWindow {
  public:
    // Where a new window's view runs its page: a process of its own in `context`, or the print
    // windows' process when `print_process` is not null.
    struct EngineHome {
        WebKitWebContext* context = nullptr;
        PrintProcess* print_process = nullptr;
    };
    // Builds, places and shows the window and starts loading its URL. With an internals script
    // (application windows), the opener's click script and then the internals script are
    // injected before the builder's own scripts.
    static std::unique_ptr<ShellWindow> build(GtkShell& shell, EngineHome home,
                                              WindowBuilder builder,
                                              const InternalsScript* internals);
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;
    ~ShellWindow();

    const std::string& label() const { return label_; }
    const WindowClosedHook& on_closed() const { return on_closed_; }
    // The number of the print windows' process that the view was made related to, if it was.
    std::optional<std::uint64_t> print_process() const {
        if (print_process_ == nullptr) return std::nullopt;
        return print_process_number_;
    }
    // How the window's web process ended, as far as the shell knows: the engine told this window,
    // or another window of the print windows' process.
    std::optional<WindowEnd> process_end() const;
    // Whether this window was told, by the engine or by the shell closing the windows of an ended
    // process. Its close is then queued, or waits for the end of its prints.
    bool told_of_process_end() const { return told_process_end_.has_value(); }
    // Whether the engine itself told the window, before the work that was pending then was done:
    // what the engine reports after that was not cut short by the process's end.
    bool told_by_engine_earlier() const { return told_by_engine_ && !told_in_this_turn_; }
    // Tells the window; its close is queued unless it is printing.
    enum class Teller { Engine, Shell };
    void tell_process_end(WindowEnd end, Teller teller);

    // Silent prints of the page that the engine has not finished: a window whose process ends
    // while one is in flight is not closed until the last of them is finished, since only then
    // is it known whether its job reached the spooler, or until `print_end_grace` has passed.
    bool printing() const { return prints_in_flight_ > 0; }
    void print_started() { ++prints_in_flight_; }
    void print_finished();
    GtkWindow* window() const { return GTK_WINDOW(window_.get()); }
    WebKitWebView* view() const { return WEBKIT_WEB_VIEW(view_.get()); }

    // Whether the window's own page started the download: the top frame's navigation that the
    // window turned into a download, or a link of a document of the top page's origin. Any other
    // download (a frame of another origin, a page that sends no referrer) is cancelled.
    bool lets_download_through(WebKitDownload* download);

  private:
    ShellWindow(GtkShell& shell, std::string label, NavigationHandler on_navigation,
                PageLoadHook on_page_load);

    // Puts the view in the window, connects the view's and the window's signals, shows the window
    // (on its screen, or offscreen) and starts loading `url`.
    void attach_view_and_load(const std::string& url);

    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
    static gboolean on_page_print(WebKitWebView* view, WebKitPrintOperation* operation,
                                  gpointer self);
    static void on_process_answered(GObject* view, GAsyncResult* result, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* failing_uri,
                                   GError* error, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer self);
    static void on_destroy(GtkWidget* window, gpointer self);

    void reload_after_web_process_end();
    void close_from_the_loop();
    void ask_whether_process_answers();

    GtkShell& shell_;
    std::string label_;
    PrintProcess* print_process_ = nullptr;   // the print windows' process, when shared
    std::uint64_t print_process_number_ = 0;  // which of them the view was made related to
    std::optional<WindowEnd> told_process_end_;
    bool told_by_engine_ = false;
    bool told_in_this_turn_ = false;
    OneShotTimer end_of_turn_timer_;  // clears told_in_this_turn_
    int prints_in_flight_ = 0;
    OneShotTimer print_end_timer_;  // the wait of a told window for its prints
    NavigationHandler on_navigation_;
    PageLoadHook on_page_load_;
    WindowClosedHook on_closed_;
    GRef<GtkWidget> window_;
    GRef<GtkWidget> view_;
    bool refused_load_in_progress_ = false;  // a refused top-level load has not ended yet
    std::string expected_download_;  // the top frame's response just turned into a download

    // After the web process ended: the page to load again, and when.
    WebProcessEnd on_web_process_end_ = WebProcessEnd::ReloadPage;
    PageDialogs page_dialogs_ = PageDialogs::Shown;
    UnresponsiveProcess unresponsive_process_ = UnresponsiveProcess::Wait;
    // The next question to the web process, or the deadline of the one asked.
    OneShotTimer liveness_timer_;
    GRef<GCancellable> liveness_question_;  // the last question asked, cancelled with the window
    std::string last_committed_url_;  // the builder's URL until a page commits
    ReloadBackoff reload_backoff_;
    OneShotTimer reload_timer_;
    bool showing_blank_ = false;  // the shell's own empty page stands in while a reload waits
};

}  // namespace pennon::platform::gtk
