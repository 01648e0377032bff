// The window family: queries on the window that hosts the calling webview.
#include "invoke/command_families.h"
#include "platform/window_shell.h"

namespace pennon::invoke {

bool handle_window_command(platform::CommandRequest request) {
    if (request.command == "title") {
        // Every window has one webview that carries the window's label.
        if (auto title = request.app->window_title(request.webview_label)) {
            request.reply.resolve(*title);
        } else {
            request.reply.reject("window not found");
        }
        return true;
    }
    return false;
}

}  // namespace pennon::invoke
