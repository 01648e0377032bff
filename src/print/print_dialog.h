// Printing through the engine's print dialog: the "print_html" command and its "print-N" window.
#pragma once

#include <string>

#include "platform/invoke.h"
#include "platform/window_shell.h"

namespace pennon::print {

// Page command "print_html" (arguments "html", "name"): stores the page, opens a "print-N" window
// on it and answers null at once; the window opens the print dialog once its page has loaded.
void print_html(platform::CommandRequest request);

// Page-load hook of every "print-N" window: each finished load opens the print dialog.
void print_dialog_on_load(platform::AppHandle& app, const std::string& label,
                          platform::PageLoadStage stage, const std::string& url);

}  // namespace pennon::print
