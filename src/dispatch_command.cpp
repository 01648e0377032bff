#include "dispatch_command.h"

#include <memory>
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

namespace {

bool dispatch_command(platform::CommandRequest request, print::SilentPrints& silent_prints) {
    // Whole names, byte for byte: no trimming, no case folding, no family prefix.
    const std::string name = request.command;
    // The spooler's commands and saving wait for other programs (the print scheduler, the user in
    // the save dialog): they run on worker threads, so the windows never wait for them.
    if (name == "drawer") {
        bridge::spawn_command(std::move(request), [](platform::CommandRequest call) {
            print::drawer(std::move(call));
        });
    } else if (name == "list_printers") {
        bridge::spawn_command(std::move(request), [](platform::CommandRequest call) {
            print::list_printers(std::move(call));
        });
    } else if (name == "open_url") {
        shell::open_url(std::move(request));
    } else if (name == "print_html") {
        print::print_html(std::move(request));
    } else if (name == "print_silent") {
        silent_prints.print_silent(std::move(request));
    } else if (name == "save_file") {
        bridge::spawn_command(std::move(request), [](platform::CommandRequest call) {
            bridge::save_file(std::move(call));
        });
    } else if (name == "selftest") {
        bridge::selftest(std::move(request));
    } else {
        return false;
    }
    return true;
}

}  // namespace

platform::CommandHandler make_command_handler() {
    return [silent_prints = print::SilentPrints::create()](
               platform::CommandRequest request) {
        return dispatch_command(std::move(request), *silent_prints);
    };
}

}  // namespace pennon
