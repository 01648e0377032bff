#include "invoke/command_families.h"

#include <array>

namespace pennon::invoke {
namespace {

// Families whose commands this shell does not build: every command is unknown.
bool knows_no_command(platform::CommandRequest) {
    return false;
}

constexpr std::array<CommandFamily, 8> families = {{
    {"app", handle_app_command},
    {"event", knows_no_command},
    {"image", knows_no_command},
    {"menu", knows_no_command},
    {"path", knows_no_command},
    {"resources", knows_no_command},
    {"webview", knows_no_command},
    {"window", handle_window_command},
}};

}  // namespace

const CommandFamily* find_command_family(std::string_view name) {
    for (const CommandFamily& family : families) {
        if (family.name == name) return &family;
    }
    return nullptr;
}

}  // namespace pennon::invoke
