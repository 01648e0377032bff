// What the first instance does when the program is launched again.
#pragma once

#include <string>
#include <vector>

#include "platform/window_shell.h"

namespace pennon::shell {

// Brings the window "main" back: unminimized and in front with the focus. The second launch's
// arguments and working directory are not used. Without a window "main" nothing happens.
void on_second_instance(platform::AppHandle& app, std::vector<std::string> args, std::string cwd);

}  // namespace pennon::shell
