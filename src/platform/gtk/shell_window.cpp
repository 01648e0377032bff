#include "platform/gtk/shell_window.h"

#include <cmath>
#include <utility>

#include "base/fatal.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/gtk/ui_thread.h"
#include "platform/window_placement.h"

namespace pennon::platform::gtk {
namespace {

int to_pixels(double logical) {
    return static_cast<int>(std::lround(logical));
}

bool is_web_url(const std::string& uri) {
    return uri.starts_with("http:") || uri.starts_with("https:");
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
    if (internals != nullptr) {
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

}  // namespace

ShellWindow::ShellWindow(GtkShell& shell, std::string label, NavigationHandler on_navigation,
                         PageLoadHook on_page_load)
    : shell_(shell),
      label_(std::move(label)),
      on_navigation_(std::move(on_navigation)),
      on_page_load_(std::move(on_page_load)) {}

std::unique_ptr<ShellWindow> ShellWindow::build(GtkShell& shell, WebKitWebContext* context,
                                                WindowBuilder builder,
                                                const InternalsScript* internals) {
    std::unique_ptr<ShellWindow> self(new ShellWindow(
        shell, builder.label, std::move(builder.on_navigation), std::move(builder.on_page_load)));

    auto settings = GRef<WebKitSettings>::adopt(webkit_settings_new());
    if (builder.user_agent)
        webkit_settings_set_user_agent(settings.get(), builder.user_agent->c_str());
    auto content_manager = make_content_manager(internals, builder.init_scripts);
    // The new view's floating reference becomes ours.
    self->view_ = GRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                     content_manager.get(), "settings", settings.get(), nullptr))));

    self->window_ = GRef<GtkWidget>::retain(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWindow* window = self->window();
    gtk_window_set_title(window, builder.title.c_str());
    if (builder.inner_size) {
        gtk_window_set_default_size(window, to_pixels(builder.inner_size->width),
                                    to_pixels(builder.inner_size->height));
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

    gtk_container_add(GTK_CONTAINER(window), self->view_.get());
    g_signal_connect(self->view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), self.get());
    g_signal_connect(self->view_.get(), "create", G_CALLBACK(on_create), self.get());
    g_signal_connect(self->view_.get(), "load-changed", G_CALLBACK(on_load_changed), self.get());
    g_signal_connect(self->window_.get(), "destroy", G_CALLBACK(on_destroy), self.get());

    gtk_widget_show_all(self->window_.get());
    webkit_web_view_load_uri(self->view(), builder.url.c_str());
    return self;
}

ShellWindow::~ShellWindow() {
    g_signal_handlers_disconnect_by_data(view_.get(), this);
    g_signal_handlers_disconnect_by_data(window_.get(), this);
}

// The navigation handler sees the navigations of the top-level page only, yet the engine asks
// about the navigations of every frame and tells the main frame apart only once a response
// arrives. So a navigation goes to the handler when it starts if it cannot be a frame's quiet
// load: it is on a scheme other than http and https (which may never get a response), or the user
// started it (a link, a form, a gesture). Every other web navigation goes to the handler at the
// main frame's response, unless the handler already let that very URL start. Refusing at the
// response stops the page's loads still in flight, so that stage is kept for script-driven
// navigations, redirects and the like.
gboolean ShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<ShellWindow*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (!self->on_navigation_) return FALSE;

    std::string uri;
    NavigationStage stage;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* raw = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
        uri = raw != nullptr ? raw : "";
        const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
        const bool user_started = kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                                  kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED ||
                                  webkit_navigation_action_is_user_gesture(action);
        if (is_web_url(uri) && !user_started) return FALSE;
        stage = NavigationStage::Start;
    } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
        WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
        const char* raw = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
        uri = raw != nullptr ? raw : "";
        if (!is_web_url(uri)) return FALSE;
        if (std::exchange(self->allowed_at_start_, std::string()) == uri) return FALSE;
        stage = NavigationStage::Response;
    } else {
        return FALSE;
    }

    // A copy: the handler may close this very window.
    const NavigationHandler handler = self->on_navigation_;
    NavigationVerdict verdict = NavigationVerdict::Allow;
    run_guarded("the navigation handler", [&] { verdict = handler(uri); });
    if (verdict == NavigationVerdict::Allow) {
        if (stage == NavigationStage::Start) self->allowed_at_start_ = uri;
        return FALSE;
    }
    // The load already started when a response is refused; its end is not a page load.
    if (stage == NavigationStage::Response) self->refused_load_in_progress_ = true;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* ShellWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // no window ever opens by itself
}

void ShellWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<ShellWindow*>(data);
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

void ShellWindow::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<ShellWindow*>(data);
    self->shell_.forget_window(*self);  // destroys `self`
}

}  // namespace pennon::platform::gtk
