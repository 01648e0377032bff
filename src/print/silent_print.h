// Printing without a dialog: the "print_silent" command and its offscreen "sprint-N" window,
// which prints its page once loaded and closes itself when the print is done or cannot start.
#pragma once

#include <string>

#include "platform/invoke.h"
#include "platform/window_shell.h"

namespace pennon::print {

// Page command "print_silent" (arguments "html", "printer"): stores the page, opens a "sprint-N"
// window on it and answers "silent" at once. An empty printer name means the default printer.
void print_silent(platform::CommandRequest request);

// One print of a silent print window's page: the window and a copy of its printer name.
struct SilentPrintRequest {
    std::string label;
    std::string printer;
};

// Page-load hook of a "sprint-N" window holding its printer name: each finished load starts one
// print on the UI thread.
void silent_print_on_load(platform::AppHandle& app, const std::string& printer,
                          const std::string& label, platform::PageLoadStage stage);

// Prints the window's page on the request's printer with no header or footer, with backgrounds
// and zero margins. When the print cannot start the window is closed at once.
void print_silently(platform::AppHandle& app, SilentPrintRequest request);

// The engine is done with the print, whatever its outcome: the window closes.
void on_print_completed(platform::AppHandle& app, const std::string& label);

}  // namespace pennon::print
