// The user agent of application windows. The site recognises the shell by its last token,
// "PennonDesk-windows/" and the version.
#pragma once

#include <string>
#include <string_view>

#include "pennon_version.h"

namespace pennon::shell {

inline constexpr std::string_view APP_VERSION = program_version;

// The user agent, made anew on every call.
std::string make_user_agent();

}  // namespace pennon::shell
