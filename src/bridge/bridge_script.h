// The page bridge script (bridge.js, built into the program): gives application windows
// `window.Pennon` and hands their window.open calls, new-window and app links and data:/blob:
// downloads to the page commands. Injected at document start into the main frame of every
// application window; print windows never get it.
#pragma once

#include <string_view>

namespace pennon::bridge {

// The script's UTF-8 source.
std::string_view bridge_script();

}  // namespace pennon::bridge
