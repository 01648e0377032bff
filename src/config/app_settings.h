// The application configuration: identity and the settings that are the application's own.
#pragma once

#include <string>
#include <vector>

namespace pennon::config {

struct AppIdentity {
    std::string display_name;     // "Quillary"
    std::string executable_name;  // "Pennonry"
    std::string version;          // the program's, from project(VERSION)
    std::string identifier;       // PENNON_APP_IDENTIFIER: the domain reversed + ".desktop"
};

struct AppSettings {
    AppIdentity identity;
    std::string frontend_dist;              // "../dist"
    std::vector<std::string> bundle_icons;  // in the packaging order
};

// The settings for the site domain fixed at build time.
AppSettings make_app_settings();

}  // namespace pennon::config
