// The window shell's scheme for the application's own content; the engine reaches it as
// "pennon://localhost/<path>", and its pages count as local.
#pragma once

#include <string_view>

namespace pennon::config {

inline constexpr std::string_view asset_scheme = "pennon";

}  // namespace pennon::config
