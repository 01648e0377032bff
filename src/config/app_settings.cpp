/*
 * Fills the fixed application settings; the version comes from program_version and the identifier
 * from a build-time macro.
 */
#include "config/app_settings.h"

#include <string>

#include "pennon_version.h"

namespace pennon::config {

AppSettings make_app_settings() {
    // Designated initializers must follow the member order of AppSettings and AppIdentity.
    return AppSettings{
        .identity =
            {
                .display_name = "Quillary",
                .executable_name = "Pennonry",
                .version = std::string(program_version),
                .identifier = PENNON_APP_IDENTIFIER,
            },
        .frontend_dist = "../dist",
        .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"},
    };
}

}  // namespace pennon::config
