// Where a centred window goes: the middle of the primary monitor's work area, computed in physical
// pixels and given back in logical units.
#pragma once

#include <cstdint>

#include "platform/window_shell.h"

namespace pennon::platform {

// A monitor's work area (its area without panels and taskbars), in physical pixels.
struct PhysicalRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The window's outer size in physical pixels is its logical size times the scale factor, rounded;
// each half of the leftover space is an integer division that truncates toward zero (a window
// larger than the work area gets a negative offset). A scale factor that is not positive counts
// as 1.
LogicalPosition centred_position(const PhysicalRect& work_area, LogicalSize window_size,
                                 double scale_factor);

}  // namespace pennon::platform
