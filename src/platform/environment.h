// Environment variables by the program's rule: set only when present and valid UTF-8; the value
// is used unchanged, and an empty value counts as set.
#pragma once

#include <optional>
#include <string>

namespace pennon::platform {

std::optional<std::string> read_env(const char* name);

}  // namespace pennon::platform
