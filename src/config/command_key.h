// How page commands are named at the permission check. An application command is keyed by its
// bare name ("print_html"); a command of one of the window shell's families by "plugin:", the
// family, "|" and the command ("plugin:window|title").
#pragma once

#include <string_view>

namespace pennon::config {

inline constexpr std::string_view plugin_prefix = "plugin:";

// The catalogue key of the application's own permission family. No command family can have it
// (family names never begin with "_"), and it sorts before "core".
inline constexpr std::string_view app_family_key = "__app__";

// The app family's command that answers the window shell's own version.
inline constexpr std::string_view shell_version_command = "shell_version";

// The window shell's internal channel family, and its data command, with which pages fetch data
// that the host queued for them. That command passes the check without a grant.
inline constexpr std::string_view channel_family = "__channel__";
inline constexpr std::string_view channel_data_command = "plugin:__channel__|fetch";

}  // namespace pennon::config
