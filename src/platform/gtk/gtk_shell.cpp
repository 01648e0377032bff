/*
 * Hosts the application on GTK and WebKit. It owns one web context whose profile and cache sit in
 * folders named by the application identifier, the private URI schemes with the invoke channel,
 * and the windows, kept in a map by label. The constructor prepares the internals script. start()
 * must then succeed before build_window(), because it creates the web context and the print
 * process that windows use. Downloads take a path through the engine's copy in a private folder to
 * the download handler. Scheme requests reach their handlers through a heap-allocated
 * RegisteredScheme that WebKit owns.
 */
#include "platform/gtk/gtk_shell.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>
#include <vector>

#include "base/diagnostic.h"
#include "base/fatal.h"
#include "base/ui_thread.h"
#include "embedded/internals_js.h"
#include "invoke/invoke_transport.h"
#include "platform/gtk/ui_thread.h"
#include "platform/gtk/web_extension_folder.h"

namespace pennon::platform::gtk {

// One per registered scheme, passed to WebKit as user data and deleted by the destroy callback
// given at registration.
struct GtkShell::RegisteredScheme {
    GtkShell* shell = nullptr;
    SchemeRequestReady serve;
};

namespace {

// The search resumes after the inserted value, so a value that itself contains the placeholder is
// not expanded again.
void replace_all(std::string& text, std::string_view placeholder, const std::string& value) {
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

// The internals object's source with the origins, the key, the channel's endpoint and names filled
// in as JavaScript literals, and the engine's allow list of the same origins.
InternalsScript make_internals_script(const std::string& invoke_key,
                                      const std::vector<std::string>& origins) {
    std::string script(reinterpret_cast<const char*>(embedded::internals_js.data()),
                       embedded::internals_js.size());
    // A JSON string dump is a quoted, escaped JavaScript string literal: a key with a quote in it
    // cannot end the literal early.
    const auto literal = [](std::string_view value) { return nlohmann::json(value).dump(); };
    replace_all(script, "__PENNON_INTERNALS_ORIGINS__", nlohmann::json(origins).dump());
    replace_all(script, "__PENNON_INVOKE_KEY__", literal(invoke_key));
    replace_all(script, "__PENNON_INVOKE_ENDPOINT__",
                literal(std::string(invoke_scheme) + "://localhost/"));
    replace_all(script, "__PENNON_INVOKE_KEY_HEADER__", literal(invoke_key_header));
    replace_all(script, "__PENNON_INTERNALS_NAME__", literal(internals_object));
    std::vector<std::string> url_patterns;
    for (const std::string& origin : origins) url_patterns.push_back(origin + "/*");
    return InternalsScript{std::move(script), std::move(url_patterns)};
}

// The identifier becomes one folder under the user's data and cache folders. An empty name, "."
// and ".." would resolve to those folders themselves or to their parent, and a "/" would nest
// deeper.
bool is_plain_folder_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

void set_default_window_icon(const config::WindowIcon& icon) {
    // Four bytes per RGBA pixel, computed in size_t: 32×32 needs 4096 bytes. An icon of any other
    // size is ignored.
    const auto expected = static_cast<std::size_t>(icon.width) * icon.height * 4;
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != expected) return;
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    // The new pixbuf is returned with a full reference, which adopt takes over. The row stride is
    // width×4 bytes, with no padding.
    auto pixbuf = GRef<GdkPixbuf>::adopt(
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width) * 4));
    g_bytes_unref(bytes);
    gtk_window_set_default_icon(pixbuf.get());
}

}  // namespace

GtkShell::GtkShell(config::AppContext context, InvokeRouter invoke_router,
                   const std::string& invoke_key, const std::vector<std::string>& invoke_origins,
                   DownloadHandler download_handler)
    : context_(std::move(context)),
      invoke_router_(std::move(invoke_router)),
      download_handler_(std::move(download_handler)) {
    if (invoke_router_) internals_script_ = make_internals_script(invoke_key, invoke_origins);
}

GtkShell::~GtkShell() = default;

// Every path below derives from the identifier. A failure returns before any scheme is registered
// for the invoke channel.
Result<void> GtkShell::start(std::vector<std::pair<std::string, SchemeHandler>> schemes) {
    const std::string& identifier = context_.settings.identity.identifier;
    if (!is_plain_folder_name(identifier)) {
        return fail("the application identifier \"" + identifier + "\" cannot name a folder");
    }
    GCharPtr data_dir(g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr));
    GCharPtr cache_dir(g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr));
    GCharPtr download_folder(g_build_filename(cache_dir.get(), "downloads", nullptr));
    // Copied into a std::string, because the GCharPtr frees its buffer at the end of start().
    download_folder_ = download_folder.get();
    auto data_manager = GRef<WebKitWebsiteDataManager>::adopt(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.get(),
                     "base-cache-directory", cache_dir.get(), nullptr)));
    // Cookies are kept with the rest of the profile, as a browser keeps them.
    GCharPtr cookie_file(g_build_filename(data_dir.get(), "cookies.sqlite", nullptr));
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(data_manager.get()), cookie_file.get(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    auto extension_folder = web_extension_folder();
    if (!extension_folder) return extension_folder.error();
    web_extension_folder_ = std::move(*extension_folder);
    web_context_ = GRef<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(data_manager.get()));
    // Closing print windows runs as a callback when a web process that print windows share comes
    // to an end. build_window dereferences print_process_, so it relies on this line having run.
    print_process_.emplace(web_context_.get(), [this](std::uint64_t process, WindowEnd end) {
        close_print_windows_of(process, end);
    });
    // Emitted before each web process starts, so every one of them loads the extension.
    g_signal_connect(web_context_.get(), "initialize-web-extensions",
                     G_CALLBACK(on_initialize_web_extensions), this);
    g_signal_connect(web_context_.get(), "download-started", G_CALLBACK(on_download_started), this);

    for (auto& [name, handler] : schemes) {
        // Names are unique among the private schemes and may not take the invoke channel's name,
        // which is registered separately below.
        if (name.empty() || scheme_names_.count(name) != 0 || name == invoke_scheme) {
            return fail("the URL scheme \"" + name + "\" cannot be registered");
        }
        scheme_names_.insert(name);
        register_scheme(name, std::move(handler));
    }

    if (invoke_router_) {
        const std::string name(invoke_scheme);
        auto* scheme = new RegisteredScheme{
            this, [this](SchemeRequest request, std::shared_ptr<PendingSchemeRequest> pending) {
                serve_invoke_request(std::move(request), std::move(pending));
            }};
        // The invoke scheme exists only when a router was given. Marking it secure and
        // CORS-enabled lets https pages POST to it with the key header after a preflight.
        webkit_web_context_register_uri_scheme(
            web_context_.get(), name.c_str(), on_scheme_request, scheme,
            [](gpointer data) { delete static_cast<RegisteredScheme*>(data); });
        WebKitSecurityManager* security =
            webkit_web_context_get_security_manager(web_context_.get());
        webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
    }

    // Set once for the toolkit, so every window built later starts with this icon.
    if (context_.default_window_icon) set_default_window_icon(*context_.default_window_icon);
    return {};
}

// self is only read here. The folder was fixed in start() before the context existed.
void GtkShell::on_initialize_web_extensions(WebKitWebContext* context, gpointer data) {
    const auto* self = static_cast<GtkShell*>(data);
    webkit_web_context_set_web_extensions_directory(context, self->web_extension_folder_.c_str());
}

namespace {

// A download that a window let through, from its start until the engine is done with it.
struct PendingDownload {
    std::string file;  // the engine's copy, in the shell's own download folder
    std::string suggested_name;
    bool failed = false;
};

constexpr const char* pending_download_key = "pennon-pending-download";

// Null for a download that was not let through, since only those get the data attached.
PendingDownload* pending_download(WebKitDownload* download) {
    return static_cast<PendingDownload*>(g_object_get_data(G_OBJECT(download), pending_download_key));
}

}  // namespace

// Every download starts here, whatever started it. One that its window does not let through is
// cancelled before the engine writes anything; the others go to the engine's copy in the shell's
// own folder and, once complete, to the download handler, which asks the user where to save.
void GtkShell::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    bool let_through = false;
    run_guarded("a download", [&] {
        const std::string label = self->label_of(webkit_download_get_web_view(download));
        ShellWindow* window = self->find_window(label);
        let_through = self->download_handler_ && window != nullptr &&
                      window->lets_download_through(download);
        if (!let_through) return;
        // The data's lifetime is tied to the download object through the destroy callback, so it
        // needs no separate cleanup.
        g_object_set_data_full(G_OBJECT(download), pending_download_key, new PendingDownload{},
                               [](gpointer pending) { delete static_cast<PendingDownload*>(pending); });
        g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
        g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), self);
        g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), self);
    });
    // let_through is still false when the guarded code returned early, so such a download is
    // cancelled too.
    if (!let_through) webkit_download_cancel(download);
}

// Returning TRUE means the destination is decided here. Any failure along the way cancels the
// download instead of letting it go to a default place.
gboolean GtkShell::on_decide_destination(WebKitDownload* download, gchar* suggested_name,
                                         gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    PendingDownload* pending = pending_download(download);
    bool destined = false;
    run_guarded("a download", [&] {
        if (pending == nullptr) return;
        if (g_mkdir_with_parents(self->download_folder_.c_str(), 0700) != 0) return;
        // mkstemp reserves a unique name with mode 0600 inside the 0700 folder. The file then
        // exists, which is why overwriting is allowed below.
        GCharPtr file(g_build_filename(self->download_folder_.c_str(), "download-XXXXXX", nullptr));
        const int fd = g_mkstemp_full(file.get(), O_RDWR, 0600);
        if (fd < 0) return;
        close(fd);
        pending->file = file.get();
        pending->suggested_name = suggested_name != nullptr ? suggested_name : "";
        GCharPtr uri(g_filename_to_uri(file.get(), nullptr, nullptr));
        if (!uri) return;
        webkit_download_set_allow_overwrite(download, TRUE);
        webkit_download_set_destination(download, uri.get());
        destined = true;
    });
    if (!destined) webkit_download_cancel(download);
    return TRUE;
}

// Marking the download failed makes on_download_finished skip it, and the partial copy is removed.
// Cancellations are not reported.
void GtkShell::on_download_failed(WebKitDownload* download, GError* error, gpointer) {
    PendingDownload* pending = pending_download(download);
    if (pending == nullptr) return;
    pending->failed = true;
    if (!pending->file.empty()) g_unlink(pending->file.c_str());
    if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
        write_stderr_line(std::string("a download failed: ") + error->message);
}

void GtkShell::on_download_finished(WebKitDownload* download, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    PendingDownload* pending = pending_download(download);
    // Nothing is handed on without a finished copy: a failed download, or one that never got a
    // destination, stops here.
    if (pending == nullptr || pending->failed || pending->file.empty()) return;
    gchar* contents = nullptr;
    gsize length = 0;
    const bool read = g_file_get_contents(pending->file.c_str(), &contents, &length, nullptr);
    // Takes ownership even when reading failed, in which case contents stays null.
    GCharPtr owned(contents);
    // The copy is removed before the handler runs, whether or not the read succeeded. Only the
    // in-memory bytes go on.
    g_unlink(pending->file.c_str());
    if (!read) {
        write_stderr_line("a download could not be read back: " + pending->file);
        return;
    }
    run_guarded("the download handler", [&] {
        const auto* first = reinterpret_cast<const std::uint8_t*>(owned.get());
        self->download_handler_(*self, std::vector<std::uint8_t>(first, first + length),
                                pending->suggested_name);
    });
}

// The responder captures the pending request by shared pointer, so the handler may answer after
// this call has returned.
void GtkShell::register_scheme(const std::string& name, SchemeHandler handler) {
    auto* scheme = new RegisteredScheme{
        this, [this, handler = std::move(handler)](SchemeRequest request,
                                                   std::shared_ptr<PendingSchemeRequest> pending) {
            SchemeResponder responder(
                [pending](SchemeResponse response) { pending->finish(std::move(response)); });
            handler(*this, std::move(request), std::move(responder));
        }};
    webkit_web_context_register_uri_scheme(
        web_context_.get(), name.c_str(), on_scheme_request, scheme,
        [](gpointer data) { delete static_cast<RegisteredScheme*>(data); });
}

void GtkShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* scheme = static_cast<RegisteredScheme*>(data);
    run_guarded("a private scheme handler", [&] {
        // label_of gives the empty label when the request comes from a view that is not one of the
        // shell's windows.
        const std::string label =
            scheme->shell->label_of(webkit_uri_scheme_request_get_web_view(request));
        read_scheme_request(request, label, scheme->serve);
    });
}

void GtkShell::serve_invoke_request(SchemeRequest request,
                                    std::shared_ptr<PendingSchemeRequest> pending) {
    const std::optional<std::string> origin = invoke::find_header(request, "Origin");
    // Preflight and refused methods are answered here and never reach the router.
    if (request.method == "OPTIONS") {
        pending->finish(invoke::invoke_preflight_response(origin));
        return;
    }
    if (request.method != "POST") {
        pending->finish(invoke::invoke_method_refused(origin));
        return;
    }
    // The responder may be called more than once. Only the first answer finishes the request, and
    // the flag is atomic because answers may come from any thread.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    InvokeResponder respond = [pending, origin, answered](InvokeAnswer answer) {
        if (answered->exchange(true)) return;
        SchemeResponse response = invoke::invoke_answer_response(std::move(answer), origin);
        // A request is finished on the UI thread. From elsewhere the response goes into a posted
        // task.
        if (on_ui_thread()) {
            pending->finish(std::move(response));
        } else {
            post_task([pending, response] { pending->finish(response); });
        }
    };
    invoke_router_(*this, invoke::invoke_call_from_request(std::move(request)), std::move(respond));
}

ShellWindow* GtkShell::find_window(const std::string& label) const {
    const auto found = windows_.find(label);
    return found != windows_.end() ? found->second.get() : nullptr;
}

// A linear scan over the windows. It returns the empty label for a null or unknown view, and
// build_window refuses the empty label, so no window matches it.
std::string GtkShell::label_of(WebKitWebView* view) const {
    for (const auto& [label, window] : windows_) {
        if (window->view() == view) return label;
    }
    return {};
}

Result<void> GtkShell::build_window(WindowBuilder builder) {
    expect_ui_thread();
    if (builder.label.empty()) return fail("a window label must not be empty");
    if (windows_.count(builder.label) != 0) {
        return fail("a window with label \"" + builder.label + "\" already exists");
    }
    // Internals are injected only when the window asks for the channel and a router gave the shell
    // a script.
    const bool with_internals =
        builder.invoke_channel == InvokeChannel::Enabled && internals_script_.has_value();
    // Copied because the builder is moved into ShellWindow::build before the map insert.
    std::string label = builder.label;
    ShellWindow::EngineHome home{web_context_.get(), nullptr};
    if (builder.web_process == WebProcess::SharedWithPrintWindows) {
        home.print_process = &*print_process_;
    }
    auto window = ShellWindow::build(*this, home, std::move(builder),
                                     with_internals ? &*internals_script_ : nullptr);
    windows_.emplace(std::move(label), std::move(window));
    return {};
}

// The window is removed only when the map entry is this very window, so a stale call cannot drop a
// newer window that has the same label.
void GtkShell::forget_window(const ShellWindow& window) {
    const auto found = windows_.find(window.label());
    if (found == windows_.end() || found->second.get() != &window) return;
    // The label, the hook and the end are taken before erase destroys the window that owns them.
    const std::string label = found->first;
    const WindowClosedHook on_closed = found->second->on_closed();
    // A window whose web process did not end counts as simply closed.
    const WindowEnd end = found->second->process_end().value_or(WindowEnd::Closed);
    windows_.erase(found);
    // Before the check below: the hook may open windows of its own (the next waiting print).
    if (on_closed) run_guarded("a window-closed hook", [&] { on_closed(*this, label, end); });
    // Like any desktop program: the event loop ends when the last window is gone.
    if (windows_.empty()) gtk_main_quit();
}

// A page still loading when its process died may never hear of it; its window would stay open for
// good and hold its place among the print windows. The windows that heard close themselves.
void GtkShell::close_print_windows_of(std::uint64_t process, WindowEnd end) {
    expect_ui_thread();
    // Labels are gathered first and each is looked up again. A window that left the map between
    // the two loops is skipped.
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows_) {
        if (window->print_process() == process && !window->told_of_process_end()) {
            labels.push_back(label);
        }
    }
    for (const std::string& label : labels) {
        ShellWindow* window = find_window(label);
        if (window == nullptr) continue;
        write_stderr_line("window \"" + label + "\": its web process ended; closing the window" +
                          (window->printing() ? " once its print is finished" : ""));
        window->tell_process_end(end, ShellWindow::Teller::Shell);
    }
}

bool GtkShell::has_window(const std::string& label) const {
    expect_ui_thread();
    return find_window(label) != nullptr;
}

std::optional<std::string> GtkShell::window_title(const std::string& label) const {
    expect_ui_thread();
    const ShellWindow* window = find_window(label);
    if (window == nullptr) return std::nullopt;
    // A window with no title gives the empty string, not nothing. Nothing means no such window.
    const char* title = gtk_window_get_title(window->window());
    return std::string(title != nullptr ? title : "");
}

void GtkShell::close_window(const std::string& label) {
    expect_ui_thread();
    if (ShellWindow* window = find_window(label)) gtk_widget_destroy(GTK_WIDGET(window->window()));
}

void GtkShell::unminimize_and_focus(const std::string& label) {
    expect_ui_thread();
    if (ShellWindow* window = find_window(label)) {
        // The window is deiconified first, so present() shows and focuses it rather than acting on
        // a minimized window.
        gtk_window_deiconify(window->window());
        gtk_window_present(window->window());
    }
}

void GtkShell::evaluate_script(const std::string& label, std::string script) {
    expect_ui_thread();
    if (ShellWindow* window = find_window(label)) {
        // The script is evaluated with no callback, so its result and any error are discarded.
        webkit_web_view_evaluate_javascript(window->view(), script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
}

bool GtkShell::is_registered_scheme(const std::string& name) const {
    expect_ui_thread();
    return scheme_names_.count(name) != 0;
}

// A plain pass-through to the toolkit's task queue, which exposes it through the shell's
// interface.
void GtkShell::post_to_ui_thread(std::function<void()> task) {
    post_task(std::move(task));
}

void GtkShell::post_to_ui_thread_after(std::chrono::milliseconds delay,
                                       std::function<void()> task) {
    post_task_after(delay, std::move(task));
}

}  // namespace pennon::platform::gtk
