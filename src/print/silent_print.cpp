#include "print/silent_print.h"

#include <utility>

#include "base/diagnostic.h"
#include "base/next_id.h"
#include "base/ui_thread.h"
#include "invoke/command_args.h"
#include "print/print_job_scheme.h"
#include "print/print_jobs.h"
#include "print/print_window.h"

namespace pennon::print {

void SilentPrints::print_silent(platform::CommandRequest request) {
    auto html = invoke::read_string_arg(request, "print_silent", "html");
    if (!html) {
        return request.reply.reject(html.error().text);
    }
    auto printer = invoke::read_string_arg(request, "print_silent", "printer");
    if (!printer) {
        return request.reply.reject(printer.error().text);
    }

    expect_ui_thread();
    const std::uint64_t job = take_next_id();
    const auto url = store_print_job(job, std::move(*html));
    if (!url) {
        return request.reply.reject(url.error().text);
    }
    Print print{job, url->href(), std::move(*printer)};
    if (!has_room() || !waiting_.empty()) {
        waiting_.push_back(std::move(print));
        return request.reply.resolve("silent");
    }
    if (auto opened = open_window(*request.app, std::move(print)); !opened) {
        return request.reply.reject(opened.error().text);
    }
    request.reply.resolve("silent");
}

bool SilentPrints::has_room() const {
    return in_turn_.size() < silent_print_windows_at_once &&
           open_.size() < silent_print_windows_at_most;
}

Result<void> SilentPrints::open_window(platform::AppHandle& app, Print print) {
    platform::WindowBuilder window;
    window.label = print_window_label(PrintWindowKind::Silent, print.job);
    window.url = print.url;
    window.title = std::string(print_window_title);
    window.inner_size = platform::LogicalSize{380, 600};
    // Never on any screen: a window manager may place a window wherever it likes, so a window
    // that is merely moved off the screen can still show up.
    window.visibility = platform::Visibility::Offscreen;
    window.invoke_channel = platform::InvokeChannel::Disabled;
    window.web_process = platform::WebProcess::SharedWithPrintWindows;
    window.on_web_process_end = platform::WebProcessEnd::CloseWindow;
    window.page_dialogs = platform::PageDialogs::Dismissed;
    window.unresponsive_process = platform::UnresponsiveProcess::End;
    const std::uint64_t job = print.job;
    window.on_page_load = [self = shared_from_this(), job, printer = print.printer](
                              platform::AppHandle& app, const std::string& label,
                              platform::PageLoadStage stage, const std::string&) {
        self->page_loaded(app, label, job, printer, stage);
    };
    window.on_closed = [self = shared_from_this(), job](platform::AppHandle& app,
                                                        const std::string& label,
                                                        platform::WindowEnd end) {
        self->window_closed(app, label, job, end);
    };
    // Counted before the build, in case the window is gone by the time the build returns.
    std::string html = print_jobs().copy(job);
    open_.emplace(job, OpenPrint{std::move(print), std::move(html)});
    in_turn_.insert(job);
    if (auto built = app.build_window(std::move(window)); !built) {
        open_.erase(job);
        in_turn_.erase(job);
        return built;
    }
    app.post_to_ui_thread_after(silent_print_window_turn, [self = shared_from_this(), &app, job] {
        self->end_turn(app, job);
    });
    return {};
}

void SilentPrints::window_closed(platform::AppHandle& app, const std::string& label,
                                 std::uint64_t job, platform::WindowEnd end) {
    expect_ui_thread();
    // A page that its window never asked for is of no use to anyone now.
    (void)print_jobs().take(job);
    auto closed = open_.extract(job);
    if (closed && end == platform::WindowEnd::WebProcessFailed && !closed.mapped().done) {
        if (closed.mapped().print.attempt < silent_print_attempts) {
            print_again(label, std::move(closed.mapped()));
        } else {
            write_stderr_line("window \"" + label +
                              "\": its web process failed again before the page was surely "
                              "printed; it is not printed again");
        }
    }
    end_turn(app, job);
}

void SilentPrints::print_again(const std::string& label, OpenPrint open) {
    const std::uint64_t job = take_next_id();
    const auto url = store_print_job(job, std::move(open.html));
    if (!url) {
        return write_stderr_line("window \"" + label +
                                 "\": its web process failed, and its page cannot be printed "
                                 "again: " + url.error().text);
    }
    Print again{job, url->href(), std::move(open.print.printer), open.print.attempt + 1};
    write_stderr_line("window \"" + label +
                      "\": its web process failed before the page was surely printed; printing "
                      "it again in \"" + print_window_label(PrintWindowKind::Silent, job) + "\"");
    waiting_.push_front(std::move(again));
}

void SilentPrints::end_turn(platform::AppHandle& app, std::uint64_t job) {
    expect_ui_thread();
    in_turn_.erase(job);
    while (has_room() && !waiting_.empty()) {
        Print next = std::move(waiting_.front());
        waiting_.pop_front();
        const std::uint64_t next_job = next.job;
        if (auto opened = open_window(app, std::move(next)); !opened) {
            // Its call was answered long ago: the receipt is dropped with a line on stderr, and
            // its page with it.
            write_stderr_line("a waiting silent print could not open its window: " +
                              opened.error().text);
            (void)print_jobs().take(next_job);
        }
    }
}

void SilentPrints::page_loaded(platform::AppHandle& app, const std::string& label,
                               std::uint64_t job, const std::string& printer,
                               platform::PageLoadStage stage) {
    if (stage != platform::PageLoadStage::Finished) {
        return;
    }
    // Printing starts from the event loop rather than inside the engine's load notification, so
    // that a window closed at once is not torn down in the middle of it.
    app.post_to_ui_thread([self = shared_from_this(), &app, label, job, printer]() mutable {
        self->print_page(app, label, job, std::move(printer));
    });
}

void SilentPrints::print_page(platform::AppHandle& app, const std::string& label,
                              std::uint64_t job, std::string printer) {
    // The engine takes the printer's name as a C string: a name with a NUL inside would print on
    // the printer named by its first part. No printer has such a name, so nothing is printed.
    if (printer.find('\0') != std::string::npos) {
        return app.close_window(label);
    }
    platform::SilentPrintSettings settings;
    settings.header_and_footer = platform::HeaderAndFooter::Omitted;
    settings.backgrounds = platform::Backgrounds::Printed;
    settings.margin_top = settings.margin_bottom = 0;
    settings.margin_left = settings.margin_right = 0;
    settings.printer = std::move(printer);
    auto started = app.print_silently(
        label, settings,
        [self = shared_from_this(), &app, label, job](platform::PrintOutcome outcome) {
            self->print_finished(app, label, job, outcome);
        });
    if (!started) {
        app.close_window(label);
    }
}

void SilentPrints::print_finished(platform::AppHandle& app, const std::string& label,
                                  std::uint64_t job, platform::PrintOutcome outcome) {
    if (const auto open = open_.find(job);
        open != open_.end() && outcome != platform::PrintOutcome::WebProcessEnded) {
        open->second.done = true;
    }
    app.close_window(label);
}

}  // namespace pennon::print
