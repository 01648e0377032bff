#include "platform/os_error.h"

#include <string.h>

#include <string_view>

namespace pennon::platform {

std::string os_error_text(int code) {
    char buffer[256];
    // The GNU strerror_r: returns the message, which may or may not live in `buffer`.
    std::string_view message = strerror_r(code, buffer, sizeof buffer);
    while (!message.empty() &&
           std::string_view(" \t\r\n").find(message.back()) != std::string_view::npos) {
        message.remove_suffix(1);
    }
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace pennon::platform
