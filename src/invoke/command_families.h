// The window shell's built-in command families, which pages reach as "plugin:<family>|<command>"
// once the permission check has passed the call. The shell has the families app, event, image,
// menu, path, resources, webview and window; it has no tray family.
#pragma once

#include <string_view>

#include "platform/invoke.h"

namespace pennon::invoke {

// Answers one command of the family (`request.command` is the command name without the family)
// and returns true, or returns false without answering when the family does not know it.
using FamilyHandler = bool (*)(platform::CommandRequest request);

struct CommandFamily {
    std::string_view name;
    FamilyHandler handle;
};

// The family of that name, or nullptr when the shell has none.
const CommandFamily* find_command_family(std::string_view name);

bool handle_app_command(platform::CommandRequest request);
bool handle_window_command(platform::CommandRequest request);

}  // namespace pennon::invoke
