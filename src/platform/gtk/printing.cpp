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
namespace {

struct SilentPrint {
    GRef<WebKitPrintOperation> operation;
    std::string label;
    std::function<void()> on_finished;
};

// A print that fails (its process ended, the queue refused the job) is done all the same; it is
// not lost without a word.
void on_silent_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
    const auto* print = static_cast<const SilentPrint*>(data);
    write_stderr_line("window \"" + print->label + "\": printing failed: " +
                      (error != nullptr ? error->message : "no reason given"));
}

void on_silent_print_finished(WebKitPrintOperation* operation, gpointer data) {
    std::unique_ptr<SilentPrint> print(static_cast<SilentPrint*>(data));
    g_signal_handlers_disconnect_by_data(operation, data);
    run_guarded("a print completion", [&] { print->on_finished(); });
}

}  // namespace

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
                                      std::function<void()> on_finished) {
    expect_ui_thread();
    ShellWindow* window = find_window(label);
    if (window == nullptr) return fail("no window with label \"" + label + "\"");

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
    auto* print = new SilentPrint{operation, label, std::move(on_finished)};
    g_signal_connect(operation.get(), "failed", G_CALLBACK(on_silent_print_failed), print);
    g_signal_connect(operation.get(), "finished", G_CALLBACK(on_silent_print_finished), print);
    webkit_print_operation_print(operation.get());
    return {};
}

}  // namespace pennon::platform::gtk
