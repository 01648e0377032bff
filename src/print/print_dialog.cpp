/*
 * Turns a print_html command into a dialog print window. The HTML is stored as a numbered job, and
 * a window loads it over the private scheme. The window's page-load hook opens the engine's print
 * dialog, while the command is answered before any printing happens.
 */
#include "print/print_dialog.h"

#include <utility>

#include "base/next_id.h"
#include "invoke/command_args.h"
#include "print/print_job_scheme.h"
#include "print/print_window.h"
#include "text/white_space.h"

namespace pennon::print {

void print_html(platform::CommandRequest request) {
    auto html = invoke::read_string_arg(request, "print_html", "html");
    if (!html) {
        return request.reply.reject(html.error().text);
    }
    auto name = invoke::read_string_arg(request, "print_html", "name");
    if (!name) {
        return request.reply.reject(name.error().text);
    }

    const std::uint64_t job = take_next_id();
    const auto url = store_print_job(job, std::move(*html));
    if (!url) {
        return request.reply.reject(url.error().text);
    }

    platform::WindowBuilder window;
    window.label = print_window_label(PrintWindowKind::Dialog, job);
    window.url = url->href();
    window.title =
        text::trim_white_space(*name).empty() ? std::string(print_window_title) : std::move(*name);
    window.inner_size = platform::LogicalSize{520, 760};
    window.on_page_load = print_dialog_on_load;
    window.invoke_channel = platform::InvokeChannel::Disabled;
    window.web_process = platform::WebProcess::SharedWithPrintWindows;
    // Reloading would ask the scheme again after the job was already taken and show an empty page,
    // so the window closes instead.
    window.on_web_process_end = platform::WebProcessEnd::CloseWindow;
    window.page_dialogs = platform::PageDialogs::Dismissed;
    if (auto built = request.app->build_window(std::move(window)); !built) {
        return request.reply.reject(built.error().text);
    }
    request.reply.resolve(nullptr);
}

void print_dialog_on_load(platform::AppHandle& app, const std::string& label,
                          platform::PageLoadStage stage, const std::string&) {
    if (stage == platform::PageLoadStage::Finished) {
        // This runs on every finished load, so a page that navigates or reloads opens the dialog
        // again.
        app.open_print_dialog(label);
    }
}

}  // namespace pennon::print
