// The wording of a failed system call as commands report it: "Permission denied (os error 13)".
#pragma once

#include <string>

#include "base/result.h"

namespace pennon::platform {

// The system's message for `code` (without trailing white space), " (os error ", the code, ")".
std::string os_error_text(int code);
inline Error os_error(int code) {
    return Error{os_error_text(code)};
}

}  // namespace pennon::platform
