/*
 * Reads an environment variable, treating one that is unset or is not valid UTF-8 as absent.
 */
#include "platform/environment.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>

namespace pennon::platform {

std::optional<std::string> read_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    const std::size_t length = std::strlen(value);
    if (!g_utf8_validate_len(value, length, nullptr)) return std::nullopt;
    return std::string(value, length);
}

}  // namespace pennon::platform
