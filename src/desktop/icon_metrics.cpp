#include "desktop/icon_metrics.h"

#include <gtk/gtk.h>

namespace pennon::desktop {

// GTK's drag-and-drop icon size is its counterpart of the desktop's standard icon size (32 × 32
// by default). The lookup reads GTK's built-in table and needs no display.
IconMetrics desktop_icon_metrics() {
    gint width = 0;
    gint height = 0;
    if (!gtk_icon_size_lookup(GTK_ICON_SIZE_DND, &width, &height)) {
        return {};
    }
    return {width, height};
}

}  // namespace pennon::desktop
