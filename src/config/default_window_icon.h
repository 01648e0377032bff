// The default window icon: the image of the desktop's icon size out of the icon that the
// executable carries. Any failure gives no icon, and nothing is reported.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "config/app_context.h"
#include "desktop/icon_metrics.h"

namespace pennon::config {

// A metric below 1 counts as 32.
std::optional<WindowIcon> load_window_icon(desktop::IconMetrics metrics,
                                           std::span<const std::uint8_t> ico);

// The desktop's icon metrics and the embedded application icon.
std::optional<WindowIcon> load_default_window_icon();

}  // namespace pennon::config
