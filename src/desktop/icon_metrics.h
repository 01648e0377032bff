// The desktop's default icon size, the size at which the program takes its window icon.
#pragma once

namespace pennon::desktop {

struct IconMetrics {
    int width = 0;  // pixels; below 1 when the desktop gives no size
    int height = 0;
};

// Callable before the toolkit is initialised and from any thread while the UI thread is idle.
IconMetrics desktop_icon_metrics();

}  // namespace pennon::desktop
