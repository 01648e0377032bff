// The two print operations of the shell: the engine's print dialog, and a print without a dialog.
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/diagnostic.h"
#include "base/fatal.h"
#include "base/ui_thread.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/gtk/ui_thread.h"
#include "platform/spooler.h"

namespace pennon::platform::gtk {

struct GtkShell::SilentPrint {
    GtkShell* shell;
    GRef<WebKitPrintOperation> operation;
    std::string label;
    bool failed = false;
    std::function<void(PrintOutcome)> on_finished;
};

// A print that fails (its process ended, the queue refused the job) is done all the same; it is
// not lost without a word.
void GtkShell::on_silent_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
    auto* print = static_cast<SilentPrint*>(data);
    print->failed = true;
    write_stderr_line("window \"" + print->label + "\": printing failed: " +
                      (error != nullptr ? error->message : "no reason given"));
}

// The engine renders the page in its web process and hands the result to the spooler itself.
// A print whose process dies before the result is handed over is reported finished, with no
// failure, as the engine learns of the death, along with its telling the process's views.
// Whether the process ended is therefore asked once the engine's pending work is done. A print
// that finishes after the engine told its window of the end, and after the work pending then, was
// already with the spooler. Where it cannot be told apart, the print counts as not done: a
// receipt printed twice is better than a receipt lost.
void GtkShell::on_silent_print_finished(WebKitPrintOperation* operation, gpointer data) {
    std::shared_ptr<SilentPrint> print(static_cast<SilentPrint*>(data));
    g_signal_handlers_disconnect_by_data(operation, data);
    const ShellWindow* window = print->shell->find_window(print->label);
    const bool told_earlier = window != nullptr && window->told_by_engine_earlier();
    post_task_after_pending_work([print, told_earlier] {
        const ShellWindow* window = print->shell->find_window(print->label);
        const bool ended = window != nullptr && window->process_end();
        finish_silent_print(*print, told_earlier ? (print->failed ? PrintOutcome::WebProcessEnded
                                                                  : PrintOutcome::Printed)
                                    : ended        ? PrintOutcome::WebProcessEnded
                                    : print->failed ? PrintOutcome::Failed
                                                    : PrintOutcome::Printed);
    });
}

void GtkShell::finish_silent_print(const SilentPrint& print, PrintOutcome outcome) {
    if (ShellWindow* window = print.shell->find_window(print.label)) window->print_finished();
    run_guarded("a print completion", [&] { print.on_finished(outcome); });
}

void GtkShell::open_print_dialog(const std::string& label) {
    expect_ui_thread();
    ShellWindow* window = find_window(label);
    if (window == nullptr) return;
    // The dialog runs a loop of its own until it closes; start it from the main loop rather than
    // inside whatever engine event asked for it.
    auto parent = GRef<GtkWindow>::retain(window->window());
    auto operation = GRef<WebKitPrintOperation>::adopt(webkit_print_operation_new(window->view()));
    post_task(
        [parent, operation] { webkit_print_operation_run_dialog(operation.get(), parent.get()); });
}

Result<void> GtkShell::print_silently(const std::string& label, const SilentPrintSettings& settings,
                                      std::function<void(PrintOutcome)> on_finished) {
    expect_ui_thread();
    ShellWindow* window = find_window(label);
    if (window == nullptr) return fail("no window with label \"" + label + "\"");
    // The engine would report the print of a dead page finished, having printed nothing.
    if (window->process_end()) {
        return fail("the web process of window \"" + label + "\" has ended");
    }

    auto print_settings = GRef<GtkPrintSettings>::adopt(gtk_print_settings_new());
    // With no printer named, the engine looks for the printer that GTK marks as default; name
    // the spooler's default printer so that the default queue is used even where GTK marks none.
    const std::optional<std::string> printer = settings.printer.empty()
                                                   ? system_spooler().default_printer_name()
                                                   : std::optional(settings.printer);
    if (printer) gtk_print_settings_set_printer(print_settings.get(), printer->c_str());

    auto page_setup = GRef<GtkPageSetup>::adopt(gtk_page_setup_new());
    gtk_page_setup_set_top_margin(page_setup.get(), settings.margin_top, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(page_setup.get(), settings.margin_bottom, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(page_setup.get(), settings.margin_left, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(page_setup.get(), settings.margin_right, GTK_UNIT_MM);

    // The engine prints no header or footer and has no setting for them, so a request for them
    // cannot be applied and is skipped. Backgrounds are a setting of the view.
    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(window->view()),
                                          settings.backgrounds == Backgrounds::Printed);

    auto operation = GRef<WebKitPrintOperation>::adopt(webkit_print_operation_new(window->view()));
    webkit_print_operation_set_print_settings(operation.get(), print_settings.get());
    webkit_print_operation_set_page_setup(operation.get(), page_setup.get());
    // "failed" is always followed by "finished", which therefore ends every print exactly once.
    auto* print = new SilentPrint{this, operation, label, false, std::move(on_finished)};
    g_signal_connect(operation.get(), "failed", G_CALLBACK(on_silent_print_failed), print);
    g_signal_connect(operation.get(), "finished", G_CALLBACK(on_silent_print_finished), print);
    window->print_started();
    webkit_print_operation_print(operation.get());
    return {};
}

}  // namespace pennon::platform::gtk
