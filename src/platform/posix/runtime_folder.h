// The folder for files that live as long as the user's login: sockets and lock files.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace pennon::platform {

// XDG_RUNTIME_DIR when it holds an absolute path (the login manager makes it private to the user).
// Otherwise "/tmp/<identifier>-<uid>", created with mode 0700 when missing and used only when
// it passes ensure_private_folder, so that another user cannot prepare it.
Result<std::string> runtime_folder(std::string_view identifier);

// Creates `path` with mode 0700 when it does not exist. Accepts it only when it is a folder
// (not a link to one) owned by the effective user that grants nothing to group or others.
Result<void> ensure_private_folder(const std::string& path);

}  // namespace pennon::platform
