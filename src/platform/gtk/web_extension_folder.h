// Where the web process extension lies: lib/pennonry beside the executable's folder in the build
// tree, or beside its parent folder once installed (the executable in bin/).
#pragma once

#include <string>

#include "base/result.h"

namespace pennon::platform::gtk {

inline constexpr const char* web_extension_file = "libpennonry-web-extension.so";

// The folder that holds the extension, found from this process's own executable.
Result<std::string> web_extension_folder();

}  // namespace pennon::platform::gtk
