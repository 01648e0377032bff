// The window shell as the program sees it: an application made from a builder, windows addressed
// by label (each with one web view carrying the same label), private URL schemes, page-load and
// navigation hooks, injected scripts, and work posted to the UI thread. No toolkit type appears
// here; the GTK/WebKitGTK backend lives in platform/gtk/.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/invoke.h"

namespace pennon::config {
struct AppContext;
}

namespace pennon::platform {

class AppHandle;

enum class PageLoadStage { Started, Finished };
enum class NavigationVerdict { Allow, Refuse };
enum class Decorations { Shown, Hidden };
enum class TaskbarEntry { Shown, Hidden };
enum class FocusOnCreate { Take, Decline };
// Application windows carry the window shell's page-side internals object (PAGE_INVOKE) in their
// top documents of the application's invoke origins; print windows never do.
enum class InvokeChannel { Enabled, Disabled };
// What a window does when the engine's process behind its page ends (a crash, the memory limit):
// load its page again, or close.
enum class WebProcessEnd { ReloadPage, CloseWindow };
// Application windows each run their page in a web process of their own; print windows all share
// one process, apart from the application windows' processes.
enum class WebProcess { Own, SharedWithPrintWindows };
// What the page's own dialogs do (alert, confirm, prompt, the leave-page question, print()): the
// engine shows them, or they are dismissed at once as if closed (confirm false, prompt null, the
// page may be left) and the page's print() opens nothing. A print page has nobody to answer it,
// and a dialog that waits unseen holds up every page of its web process.
enum class PageDialogs { Shown, Dismissed };
// What a window does when the web process behind its page stops answering: wait for it, or end
// it. An ending window asks its process every `liveness_question_interval` while it is open, and
// ends the process when a question is not answered within `unresponsive_process_grace`, which ends
// it for every window on it (see WebProcessEnd). A print page in an endless loop would otherwise
// hold up every print page of the shared print process for good.
enum class UnresponsiveProcess { Wait, End };
inline constexpr std::chrono::milliseconds liveness_question_interval{5'000};
inline constexpr std::chrono::milliseconds unresponsive_process_grace{10'000};
// An offscreen window lays out and paints its page at its size, but is never put on any screen:
// no window manager, taskbar or screen ever shows it.
enum class Visibility { OnScreen, Offscreen };

struct LogicalSize {
    double width = 0;
    double height = 0;
};
struct LogicalPosition {
    double x = 0;
    double y = 0;
};

// Navigation handler: the URL a top-level navigation of the window's view is about to load.
using NavigationHandler = std::function<NavigationVerdict(const std::string& url)>;
// Page-load hook: called on the UI thread with the label of the window whose view loads.
using PageLoadHook =
    std::function<void(AppHandle& app, const std::string& label, PageLoadStage, const std::string& url)>;

// How a window went: it was closed (by the program, the user, the window manager), or it closed
// because the web process behind its page ended (see WebProcessEnd): the process failed (it
// crashed, the system killed it, it ran out of memory), or the shell ended it for not answering.
// A window of the print windows' process that is printing when its process ends is not closed
// until its print is finished (see PrintOutcome), or until a grace has passed.
enum class WindowEnd { Closed, WebProcessFailed, WebProcessEndedUnanswering };

// Window-closed hook: called on the UI thread once the window is gone, however it was closed, but
// not when the application itself ends. The window's label is free again by then, and new windows
// may be built from the hook.
using WindowClosedHook =
    std::function<void(AppHandle& app, const std::string& label, WindowEnd end)>;

// Everything the program sets on a window; every other setting stays at the shell's default
// (decorated, resizable, visible, not maximized, the engine's own user agent, no scripts).
struct WindowBuilder {
    std::string label;
    std::string url;  // a serialised absolute URL; registered schemes are given as print_job_url forms
    std::string title;
    std::optional<std::string> user_agent;
    std::vector<std::string> init_scripts;  // top frame only, at document start, in this order
    NavigationHandler on_navigation;        // empty: every navigation is allowed
    PageLoadHook on_page_load;              // empty: no hook
    WindowClosedHook on_closed;             // empty: no hook
    std::optional<LogicalSize> inner_size;
    std::optional<LogicalSize> min_inner_size;
    bool centred = false;
    std::optional<LogicalPosition> position;
    Decorations decorations = Decorations::Shown;
    TaskbarEntry taskbar = TaskbarEntry::Shown;
    FocusOnCreate focus = FocusOnCreate::Take;
    InvokeChannel invoke_channel = InvokeChannel::Disabled;
    WebProcessEnd on_web_process_end = WebProcessEnd::ReloadPage;
    WebProcess web_process = WebProcess::Own;
    PageDialogs page_dialogs = PageDialogs::Shown;
    UnresponsiveProcess unresponsive_process = UnresponsiveProcess::Wait;
    Visibility visibility = Visibility::OnScreen;  // an offscreen window ignores the placement above
};

// A request on a private URL scheme and the one answer it gets.
struct SchemeRequest {
    std::string method;
    std::string url;  // as the engine gives it, e.g. "dprint://localhost/5?copy=2"
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::uint8_t> body;
    std::string webview_label;  // empty when the engine cannot tell
};
struct SchemeResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};
// Accepts exactly one response; must be used on the UI thread. Dropping it unanswered answers
// status 500 with an empty body, so the engine never waits forever.
class SchemeResponder {
public:
    explicit SchemeResponder(std::function<void(SchemeResponse)> send);
    SchemeResponder(SchemeResponder&&) noexcept;
    SchemeResponder& operator=(SchemeResponder&&) noexcept;
    SchemeResponder(const SchemeResponder&) = delete;
    SchemeResponder& operator=(const SchemeResponder&) = delete;
    ~SchemeResponder();

    void respond(SchemeResponse response);

private:
    std::function<void(SchemeResponse)> send_;
};
using SchemeHandler = std::function<void(AppHandle& app, SchemeRequest, SchemeResponder)>;

// How a print without a dialog ended: the job went to the spooler; the engine reported a failure
// (an unknown printer, a queue that refuses jobs); or the page's web process ended before the job
// was surely with the spooler, whatever the engine said.
enum class PrintOutcome { Printed, Failed, WebProcessEnded };

// Settings of a print without a dialog; the printer's empty name means the system's default.
enum class HeaderAndFooter { Printed, Omitted };
enum class Backgrounds { Printed, Omitted };
struct SilentPrintSettings {
    HeaderAndFooter header_and_footer = HeaderAndFooter::Omitted;
    Backgrounds backgrounds = Backgrounds::Printed;
    double margin_top = 0, margin_bottom = 0, margin_left = 0, margin_right = 0;  // millimetres
    std::string printer;
};

// The running application as commands, hooks and scheme handlers see it. All members but
// `post_to_ui_thread` and `context` are called on the UI thread only.
class AppHandle {
public:
    virtual ~AppHandle() = default;

    virtual const config::AppContext& context() const = 0;

    // Builds the window at once; the error text is the shell's own wording.
    virtual Result<void> build_window(WindowBuilder builder) = 0;
    virtual bool has_window(const std::string& label) const = 0;
    virtual std::optional<std::string> window_title(const std::string& label) const = 0;
    virtual void close_window(const std::string& label) = 0;
    // Unminimizes the window and brings it to the front with the keyboard focus.
    virtual void unminimize_and_focus(const std::string& label) = 0;
    // Fire and forget: errors of the script are dropped.
    virtual void evaluate_script(const std::string& label, std::string script) = 0;

    // Whether the application registered a private URL scheme of this name (e.g. "dprint").
    virtual bool is_registered_scheme(const std::string& name) const = 0;

    // Opens the engine's print dialog for the view's page.
    virtual void open_print_dialog(const std::string& label) = 0;
    // Prints the view's page without a dialog. An error means the print could not be started
    // (no such view, its web process ended, settings refused, unknown printer when the engine
    // says so at once); otherwise `on_finished` runs once on the UI thread when the engine is
    // done, with the outcome.
    virtual Result<void> print_silently(const std::string& label, const SilentPrintSettings& settings,
                                        std::function<void(PrintOutcome)> on_finished) = 0;

    // Safe from any thread; `task` runs soon on the UI thread.
    virtual void post_to_ui_thread(std::function<void()> task) = 0;
    // Safe from any thread; `task` runs on the UI thread once `delay` has passed, unless the
    // application has ended by then.
    virtual void post_to_ui_thread_after(std::chrono::milliseconds delay,
                                         std::function<void()> task) = 0;
};

using SetupHook = std::function<Result<void>(AppHandle& app)>;
// Handler of the application's own (bare-named) commands; true when it took the command.
using CommandHandler = std::function<bool(CommandRequest request)>;
// Called on the UI thread when a second launch hands over its arguments and working directory.
// Called on the UI thread with a download that a window let through: the bytes the engine fetched
// and the file name it suggests (from the server, the link's download attribute or the URL).
using DownloadHandler = std::function<void(AppHandle& app, std::vector<std::uint8_t> bytes,
                                           std::string suggested_name)>;
using SecondInstanceCallback =
    std::function<void(AppHandle& app, std::vector<std::string> args, std::string cwd)>;

// What the program assembles before the application is built.
struct AppBuilder {
    std::string invoke_key;  // IPC_KEY
    std::optional<SecondInstanceCallback> single_instance;  // the guard, registered first
    bool native_dialog = false;                             // the save-dialog component
    bool system_opener = false;                             // the system opener component
    std::vector<std::pair<std::string, SchemeHandler>> schemes;
    CommandHandler command_handler;  // empty: bare names are "not found"
    DownloadHandler download_handler;  // empty: every download is cancelled
    InvokeRouter invoke_router;      // empty: no invoke channel
    // The origins ("scheme://host", default port) whose top documents in application windows get
    // the internals object. Every other document (frames, other origins, http, other ports)
    // never has it.
    std::vector<std::string> invoke_origins;
    SetupHook setup;
};

// Builds the application on the calling thread, which becomes the UI thread. A second launch
// ends the process here with exit code 0.
class App {
public:
    virtual ~App() = default;
    // Enters the event loop; calls the setup hook once when the loop is ready. Never returns: the
    // process ends with the loop's exit code.
    [[noreturn]] virtual void run() = 0;
};
Result<std::unique_ptr<App>> build_app(AppBuilder builder, config::AppContext context);

}  // namespace pennon::platform
