#include "platform/gtk/shell_window.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "base/diagnostic.h"
#include "base/fatal.h"
#include "embedded/opener_js.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/gtk/print_process.h"
#include "platform/refused_navigation.h"
#include "url/url.h"
#include "platform/gtk/ui_thread.h"
#include "platform/window_placement.h"

namespace pennon::platform::gtk {
namespace {

// "10" for ten seconds, as the lines on stderr give a wait.
std::string whole_seconds(std::chrono::milliseconds wait) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count());
}

int to_pixels(double logical) {
    return static_cast<int>(std::lround(logical));
}

GRef<WebKitUserContentManager> make_content_manager(const InternalsScript* internals,
                                                    const std::vector<std::string>& init_scripts) {
    auto manager = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    // `allow_list`: null for every document, else a null-terminated list of URL patterns.
    const auto add = [&](const std::string& source, const char* const* allow_list) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
        webkit_user_content_manager_add_script(manager.get(), script);
        webkit_user_script_unref(script);
    };
    // The window shell's own scripts of application windows come first: the opener's click
    // listener must see a click before the page bridge does.
    if (internals != nullptr) {
        add(std::string(reinterpret_cast<const char*>(embedded::opener_js.data()),
                        embedded::opener_js.size()),
            nullptr);
        std::vector<const char*> allow_list;
        for (const std::string& pattern : internals->url_patterns) {
            allow_list.push_back(pattern.c_str());
        }
        allow_list.push_back(nullptr);
        add(internals->source, allow_list.data());
    }
    for (const auto& source : init_scripts) add(source, nullptr);
    return manager;
}

// The primary monitor is the one that holds the screen point 0,0.
void centre_on_primary_monitor(GtkWindow* window, LogicalSize size) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkMonitor* monitor =
        display != nullptr ? gdk_display_get_monitor_at_point(display, 0, 0) : nullptr;
    if (monitor == nullptr) return;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    const PhysicalRect work_area{area.x * scale, area.y * scale, area.width * scale,
                                 area.height * scale};
    const LogicalPosition position = centred_position(work_area, size, scale);
    gtk_window_move(window, to_pixels(position.x), to_pixels(position.y));
}

// Ctrl-, Shift- and middle-clicks on a link ask for the link elsewhere (a new window or tab);
// application windows open none, and such a click does not navigate the window either. The
// links that the page bridge routes never get here: it prevents their default action.
bool asks_for_another_window(WebKitNavigationAction* action) {
    if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
        return false;
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    return (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0 ||
           webkit_navigation_action_get_mouse_button(action) == 2;
}

// A response that the engine would not show, or that asks to be saved.
bool is_download(WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return true;
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    SoupMessageHeaders* headers =
        response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
    const char* disposition =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    if (disposition == nullptr) return false;
    std::string_view value(disposition);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    return g_ascii_strncasecmp(std::string(value).c_str(), "attachment", 10) == 0;
}

}  // namespace

ShellWindow::ShellWindow(GtkShell& shell, std::string label, NavigationHandler on_navigation,
                         PageLoadHook on_page_load)
    : shell_(shell),
      label_(std::move(label)),
      on_navigation_(std::move(on_navigation)),
      on_page_load_(std::move(on_page_load)) {}

std::unique_ptr<ShellWindow> ShellWindow::build(GtkShell& shell, EngineHome home,
                                                WindowBuilder builder,
                                                const InternalsScript* internals) {
    std::unique_ptr<ShellWindow> self(new ShellWindow(
        shell, builder.label, std::move(builder.on_navigation), std::move(builder.on_page_load)));
    self->on_web_process_end_ = builder.on_web_process_end;
    self->on_closed_ = std::move(builder.on_closed);
    self->page_dialogs_ = builder.page_dialogs;
    self->unresponsive_process_ = builder.unresponsive_process;
    self->last_committed_url_ = builder.url;

    auto settings = GRef<WebKitSettings>::adopt(webkit_settings_new());
    if (builder.user_agent)
        webkit_settings_set_user_agent(settings.get(), builder.user_agent->c_str());
    // Print pages are painted for paper, not composited for a screen. Without accelerated
    // compositing a print page keeps no GL context and layer buffers of its own, which with
    // software GL cost some 25 MiB a page in the print process.
    if (builder.web_process == WebProcess::SharedWithPrintWindows) {
        webkit_settings_set_hardware_acceleration_policy(
            settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    auto content_manager = make_content_manager(internals, builder.init_scripts);
    // The new view's floating reference becomes ours. A related view takes its web context, and
    // its web process, from the view it is related to.
    GObject* view = nullptr;
    if (home.print_process != nullptr) {
        const PrintProcess::Anchor anchor = home.print_process->anchor();
        self->print_process_ = home.print_process;
        self->print_process_number_ = anchor.process;
        view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", anchor.view,
                                     "user-content-manager", content_manager.get(), "settings",
                                     settings.get(), nullptr));
    } else {
        view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", home.context,
                                     "user-content-manager", content_manager.get(), "settings",
                                     settings.get(), nullptr));
    }
    self->view_ = GRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(view)));

    const bool offscreen = builder.visibility == Visibility::Offscreen;
    self->window_ = GRef<GtkWidget>::retain(offscreen ? gtk_offscreen_window_new()
                                                      : gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWindow* window = self->window();
    gtk_window_set_title(window, builder.title.c_str());
    if (builder.inner_size) {
        gtk_window_set_default_size(window, to_pixels(builder.inner_size->width),
                                    to_pixels(builder.inner_size->height));
    }
    if (offscreen) {
        // No screen ever holds it, so there is nothing to place or decorate.
        self->attach_view_and_load(builder.url);
        return self;
    }
    if (builder.min_inner_size) {
        GdkGeometry geometry{};
        geometry.min_width = to_pixels(builder.min_inner_size->width);
        geometry.min_height = to_pixels(builder.min_inner_size->height);
        gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_decorated(window, builder.decorations == Decorations::Shown);
    gtk_window_set_skip_taskbar_hint(window, builder.taskbar == TaskbarEntry::Hidden);
    if (builder.focus == FocusOnCreate::Decline) {
        gtk_window_set_focus_on_map(window, FALSE);
        gtk_window_set_accept_focus(window, FALSE);
    }
    if (builder.position) {
        gtk_window_move(window, to_pixels(builder.position->x), to_pixels(builder.position->y));
    } else if (builder.centred) {
        LogicalSize size = builder.inner_size.value_or(LogicalSize{});
        if (!builder.inner_size) {
            int width = 0;
            int height = 0;
            gtk_window_get_size(window, &width, &height);
            size = LogicalSize{static_cast<double>(width), static_cast<double>(height)};
        }
        centre_on_primary_monitor(window, size);
    }

    self->attach_view_and_load(builder.url);
    return self;
}

void ShellWindow::attach_view_and_load(const std::string& url) {
    gtk_container_add(GTK_CONTAINER(window_.get()), view_.get());
    g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_.get(), "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_.get(), "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     this);
    g_signal_connect(window_.get(), "destroy", G_CALLBACK(on_destroy), this);
    if (page_dialogs_ == PageDialogs::Dismissed) {
        g_signal_connect(view_.get(), "script-dialog", G_CALLBACK(on_script_dialog), this);
        g_signal_connect(view_.get(), "print", G_CALLBACK(on_page_print), this);
    }
    if (unresponsive_process_ == UnresponsiveProcess::End) {
        liveness_timer_.start(liveness_question_interval, [this] { ask_whether_process_answers(); });
    }

    gtk_widget_show_all(window_.get());
    webkit_web_view_load_uri(view(), url.c_str());
}

ShellWindow::~ShellWindow() {
    if (liveness_question_) g_cancellable_cancel(liveness_question_.get());
    g_signal_handlers_disconnect_by_data(view_.get(), this);
    g_signal_handlers_disconnect_by_data(window_.get(), this);
}

// Top-level navigations to outside URLs are stopped in the web process before their request is
// sent (see refused_navigation.h). What is decided here holds for every frame alike, since the
// engine does not say which frame navigates: no new windows and no modifier clicks. Responses are
// told apart: only the top frame's response becomes a download; a frame shows what it gets, or
// fails inside itself.
gboolean ShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<ShellWindow*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        if (!asks_for_another_window(action)) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        if (!is_download(response)) return FALSE;
        WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
        const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
        self->expected_download_ = uri != nullptr ? uri : "";
        webkit_policy_decision_download(decision);
        return TRUE;
    }
    return FALSE;
}

bool ShellWindow::lets_download_through(WebKitDownload* download) {
    WebKitURIRequest* request = webkit_download_get_request(download);
    if (request == nullptr) return false;
    const char* uri = webkit_uri_request_get_uri(request);
    if (uri != nullptr && !expected_download_.empty() &&
        std::exchange(expected_download_, std::string()) == uri) {
        return true;
    }
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* referrer = headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    const char* page = webkit_web_view_get_uri(view());
    if (referrer == nullptr || page == nullptr) return false;
    const auto from = url::Url::parse(referrer);
    const auto top = url::Url::parse(page);
    return from && top && from->origin() != "null" && from->origin() == top->origin();
}

// The engine reports failed loads of the top frame only. A refused navigation fails on its
// stand-in URL: the handler gets the real target, and the window keeps its page without an error
// page.
gboolean ShellWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError*,
                                     gpointer data) {
    auto* self = static_cast<ShellWindow*>(data);
    const std::optional<std::string> target =
        refused_navigation_target(failing_uri != nullptr ? failing_uri : "");
    if (!target) return FALSE;
    // The load started and ends without a page of its own.
    self->refused_load_in_progress_ = true;
    if (self->on_navigation_) {
        // A copy: the handler may close this very window.
        const NavigationHandler handler = self->on_navigation_;
        run_guarded("the navigation handler", [&] { handler(*target); });
    }
    return TRUE;
}

// The dialog is answered as closed: an alert is gone, a confirm is false, a prompt null, and a
// leave-page question lets the page go.
gboolean ShellWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    } else if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
        webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
    }
    return TRUE;
}

gboolean ShellWindow::on_page_print(WebKitWebView*, WebKitPrintOperation*, gpointer) {
    return TRUE;
}

GtkWidget* ShellWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // no window ever opens by itself
}

void ShellWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<ShellWindow*>(data);
    // The stand-in empty page is the shell's own, not a page load of the window.
    if (self->showing_blank_) return;
    if (event == WEBKIT_LOAD_COMMITTED) {
        if (const char* uri = webkit_web_view_get_uri(view)) self->last_committed_url_ = uri;
        return;
    }
    PageLoadStage stage;
    if (event == WEBKIT_LOAD_STARTED) {
        stage = PageLoadStage::Started;
    } else if (event == WEBKIT_LOAD_FINISHED) {
        stage = PageLoadStage::Finished;
        if (std::exchange(self->refused_load_in_progress_, false)) return;
    } else {
        return;
    }
    if (!self->on_page_load_) return;
    // Copies: the hook may close this very window, which destroys `self`.
    const PageLoadHook hook = self->on_page_load_;
    const std::string label = self->label_;
    GtkShell& shell = self->shell_;
    const char* uri = webkit_web_view_get_uri(view);
    const std::string url = uri != nullptr ? uri : "";
    run_guarded("a page-load hook", [&] { hook(shell, label, stage, url); });
}

std::optional<WindowEnd> ShellWindow::process_end() const {
    if (told_process_end_ || print_process_ == nullptr) return told_process_end_;
    return print_process_->end_of(print_process_number_);
}

void ShellWindow::print_finished() {
    if (--prints_in_flight_ > 0 || !told_process_end_) return;
    print_end_timer_.cancel();
    close_from_the_loop();
}

// From the main loop, not from inside whatever engine signal or timer asks for it.
void ShellWindow::close_from_the_loop() {
    post_task([&shell = shell_, label = label_] { shell.close_window(label); });
}

void ShellWindow::tell_process_end(WindowEnd end, Teller teller) {
    told_process_end_ = end;
    told_by_engine_ = teller == Teller::Engine;
    told_in_this_turn_ = true;
    end_of_turn_timer_.start_after_pending_work([this] { told_in_this_turn_ = false; });
    if (!printing()) {
        close_from_the_loop();
        return;
    }
    print_end_timer_.start(print_end_grace, [this] {
        write_stderr_line("window \"" + label_ + "\": its print did not finish " +
                          whole_seconds(print_end_grace) +
                          " s after its web process ended; closing the window");
        close_from_the_loop();
    });
}

// The shell ends a process only when it stops answering (see UnresponsiveProcess).
WindowEnd window_end_after(WebKitWebProcessTerminationReason reason) {
    return reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API ? WindowEnd::WebProcessEndedUnanswering
                                                          : WindowEnd::WebProcessFailed;
}

// The engine starts no new web process by itself: the view keeps showing the last frame of a page
// that no longer answers anything. A print window is done with; an application window loads the
// page it last committed again, through the same load path as any other load (navigation handler,
// injected scripts, page-load hook). Windows of the print windows' process always close.
void ShellWindow::on_web_process_terminated(WebKitWebView* view,
                                            WebKitWebProcessTerminationReason reason,
                                            gpointer data) {
    auto* self = static_cast<ShellWindow*>(data);
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                          ? "exceeded the memory limit"
                          : "was terminated by an API call";
    const std::string ended = "window \"" + self->label_ + "\": the web process " + why;

    if (self->on_web_process_end_ == WebProcessEnd::CloseWindow) {
        write_stderr_line(ended + (self->printing()
                                       ? "; closing the window once its print is finished"
                                       : "; closing the window"));
        self->tell_process_end(window_end_after(reason), Teller::Engine);
        // The shell then closes the windows of the process that the engine did not tell.
        if (self->print_process_ != nullptr) {
            self->print_process_->process_ended(self->print_process_number_,
                                                *self->told_process_end_);
        }
        return;
    }
    if (self->reload_timer_.pending()) {
        // The stand-in empty page lost its process; the reload is already due.
        write_stderr_line(ended + "; its page is reloaded as planned");
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
        self->reload_backoff_.wait_after_end(ReloadBackoff::Clock::now()));
    if (wait == std::chrono::milliseconds::zero()) {
        write_stderr_line(ended + "; reloading its page");
        // Soon, from the main loop rather than inside the engine's signal.
        self->reload_timer_.start(wait, [self] { self->reload_after_web_process_end(); });
        return;
    }
    write_stderr_line(ended + "; reloading its page in " +
                      std::to_string(std::chrono::ceil<std::chrono::seconds>(wait).count()) +
                      " s, an empty page meanwhile");
    self->showing_blank_ = true;
    webkit_web_view_load_uri(view, "about:blank");
    self->reload_timer_.start(wait, [self] { self->reload_after_web_process_end(); });
}

// The question goes to the page's process and back without running anything of the page: whether
// the Copy command could run. A process busy for good (a page script in an endless loop) never
// answers, and a process that does not answer within the grace is ended; every window on it then
// sees its end.
void ShellWindow::ask_whether_process_answers() {
    liveness_question_ = GRef<GCancellable>::adopt(g_cancellable_new());
    webkit_web_view_can_execute_editing_command(view(), WEBKIT_EDITING_COMMAND_COPY,
                                                liveness_question_.get(), on_process_answered,
                                                this);
    liveness_timer_.start(unresponsive_process_grace, [this] {
        write_stderr_line("window \"" + label_ + "\": the web process has not answered for " +
                          whole_seconds(unresponsive_process_grace) + " s; ending it");
        webkit_web_view_terminate_web_process(view());
    });
}

void ShellWindow::on_process_answered(GObject* view, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(view), result, &error);
    // Cancelled: the window is gone.
    const bool window_gone = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    if (window_gone) return;
    auto* self = static_cast<ShellWindow*>(data);
    self->liveness_timer_.start(liveness_question_interval,
                                [self] { self->ask_whether_process_answers(); });
}

void ShellWindow::reload_after_web_process_end() {
    showing_blank_ = false;
    webkit_web_view_load_uri(view(), last_committed_url_.c_str());
}

void ShellWindow::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<ShellWindow*>(data);
    self->shell_.forget_window(*self);  // destroys `self`
}

}  // namespace pennon::platform::gtk
