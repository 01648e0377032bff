// The handler of the asset scheme: every request path is answered from the embedded asset table.
#pragma once

#include "platform/window_shell.h"

namespace pennon::shell {

// Answers with the asset that the path's fallbacks find (always the loading page with the
// program's table), or status 404 and "asset not found: {path}" when none is found.
void serve_asset(platform::AppHandle& app, platform::SchemeRequest request,
                 platform::SchemeResponder responder);

}  // namespace pennon::shell
