/*
 * Words a spooler failure from a message and an optional status code.
 */
#include "platform/spooler.h"

#include <cstdio>

namespace pennon::platform {

std::string spooler_error_text(std::string_view message, std::optional<std::uint32_t> code) {
    if (!code) {
        return std::string(message);
    }
    char code_text[16];
    // Example: message "denied" with code 5 gives "denied (0x00000005)".
    std::snprintf(code_text, sizeof code_text, "0x%08X", static_cast<unsigned>(*code));
    if (message.empty()) {
        return code_text;
    }
    std::string text(message);
    text += " (";
    text += code_text;
    text += ')';
    return text;
}

}  // namespace pennon::platform
