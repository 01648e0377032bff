/*
 * Centres a window in a work area by rounding its logical size to physical pixels, halving the
 * leftover space, and converting the resulting offset back to logical units.
 */
#include "platform/window_placement.h"

#include <cmath>

namespace pennon::platform {

LogicalPosition centred_position(const PhysicalRect& work_area, LogicalSize window_size,
                                 double scale_factor) {
    const double scale = scale_factor > 0 ? scale_factor : 1.0;
    const auto physical_width = static_cast<std::int64_t>(std::lround(window_size.width * scale));
    const auto physical_height = static_cast<std::int64_t>(std::lround(window_size.height * scale));
    // Integer division in C++ truncates toward zero, as the rule asks.
    const std::int64_t left = work_area.x + (work_area.width - physical_width) / 2;
    const std::int64_t top = work_area.y + (work_area.height - physical_height) / 2;
    // Example: width 800 at scale 1.25 is 1000 physical pixels, so in a 1920-wide area at x 0 the
    // left edge is 460, returned as 368.
    return LogicalPosition{static_cast<double>(left) / scale, static_cast<double>(top) / scale};
}

}  // namespace pennon::platform
