#include "dispatch_command.h"

#include <string>
#include <utility>

#include "bridge/async_runtime.h"
#include "bridge/save_file.h"
#include "bridge/selftest.h"
#include "print/print_dialog.h"
#include "print/printer_commands.h"
#include "print/silent_print.h"
#include "shell/open_url.h"

namespace pennon {

bool dispatch_command(platform::CommandRequest request) {
    // Whole names, byte for byte: no trimming, no case folding, no family prefix.
    const std::string name = request.command;
    if (name == "drawer") {
        print::drawer(std::move(request));
    } else if (name == "list_printers") {
        print::list_printers(std::move(request));
    } else if (name == "open_url") {
        shell::open_url(std::move(request));
    } else if (name == "print_html") {
        print::print_html(std::move(request));
    } else if (name == "print_silent") {
        print::print_silent(std::move(request));
    } else if (name == "save_file") {
        // The one asynchronous command: its task answers from a worker thread.
        bridge::spawn_detached(
            [request = std::move(request)]() mutable { bridge::save_file(std::move(request)); });
    } else if (name == "selftest") {
        bridge::selftest(std::move(request));
    } else {
        return false;
    }
    return true;
}

}  // namespace pennon
