#include "bridge/dispatch_command.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/async_runtime.h"
#include "bridge/command_args.h"
#include "bridge/open_url.h"
#include "bridge/selftest.h"

namespace pennon::bridge {

namespace {

// Stands in for a command whose body is not part of this build yet: its arguments are read as
// the body will read them, then the call is refused.
void answer_not_available(platform::CommandRequest request,
                          std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) {
        auto value = read_string_arg(request, request.command, key);
        if (!value) return request.reply.reject(value.error().text);
    }
    request.reply.reject("command " + request.command + " is not available yet");
}

}  // namespace

bool dispatch_command(platform::CommandRequest request) {
    // Whole names, byte for byte: no trimming, no case folding, no family prefix.
    const std::string name = request.command;
    if (name == "drawer") {
        answer_not_available(std::move(request), {"printer"});
    } else if (name == "list_printers") {
        answer_not_available(std::move(request), {});
    } else if (name == "open_url") {
        open_url(std::move(request));
    } else if (name == "print_html") {
        answer_not_available(std::move(request), {"html", "name"});
    } else if (name == "print_silent") {
        answer_not_available(std::move(request), {"html", "printer"});
    } else if (name == "save_file") {
        spawn_detached([request = std::move(request)]() mutable {
            answer_not_available(std::move(request), {"b64", "name"});
        });
    } else if (name == "selftest") {
        selftest(std::move(request));
    } else {
        return false;
    }
    return true;
}

}  // namespace pennon::bridge
