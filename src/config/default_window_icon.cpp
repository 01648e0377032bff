/*
 * Picks the image matching the desktop's icon metrics out of an ICO file and decodes it to RGBA,
 * discarding any error text.
 */
#include "config/default_window_icon.h"

#include "config/ico_image.h"
#include "embedded/app_icon.h"

namespace pennon::config {

namespace {

std::uint32_t icon_side(int metric) {
    // Zero or negative metrics fall back to 32, so 0 gives 32 and 48 stays 48.
    return metric < 1 ? 32 : static_cast<std::uint32_t>(metric);
}

}  // namespace

std::optional<WindowIcon> load_window_icon(desktop::IconMetrics metrics,
                                           std::span<const std::uint8_t> ico) {
    auto icon = decode_ico_image(ico, icon_side(metrics.width), icon_side(metrics.height));
    if (!icon) {
        return std::nullopt;
    }
    return std::move(icon).value();
}

std::optional<WindowIcon> load_default_window_icon() {
    return load_window_icon(desktop::desktop_icon_metrics(), embedded::app_icon);
}

}  // namespace pennon::config
