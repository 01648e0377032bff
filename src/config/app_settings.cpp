#include "config/app_settings.h"

#include <string>

#include "pennon_version.h"

namespace pennon::config {

std::string application_identifier(std::string_view site_domain) {
    std::string identifier;
    identifier.reserve(site_domain.size() + 8);
    while (true) {
        std::size_t dot = site_domain.rfind('.');
        if (dot == std::string_view::npos) {
            identifier += site_domain;
            break;
        }
        identifier += site_domain.substr(dot + 1);
        identifier += '.';
        site_domain = site_domain.substr(0, dot);
    }
    identifier += ".desktop";
    return identifier;
}

AppSettings make_app_settings() {
    return AppSettings{
        .identity =
            {
                .display_name = "Quillary",
                .executable_name = "Pennonry",
                .version = std::string(program_version),
                .identifier = application_identifier(PENNON_SITE_DOMAIN),
            },
        .frontend_dist = "../dist",
        .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"},
    };
}

}  // namespace pennon::config
