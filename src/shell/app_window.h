// Application windows: "main" and the secondary "w-N" windows, built by one routine so that every
// one carries the same title, user agent, page bridge and navigation policy.
#pragma once

#include <string>

#include "base/result.h"
#include "platform/window_shell.h"
#include "url/url.h"

namespace pennon::shell {

enum class WindowRole { Main, Secondary };

Result<void> create_app_window(platform::AppHandle& app, const std::string& label,
                               const url::Url& url, WindowRole role);

// The setup hook: opens "main" on PENNON_URL or the product site's root.
Result<void> setup_app(platform::AppHandle& app);

}  // namespace pennon::shell
