// The application context: everything the window shell learns about the application before it
// starts. Built once per process by build_app_context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/access_table.h"
#include "config/app_settings.h"
#include "config/asset_table.h"
#include "config/package_meta.h"

namespace pennon::config {

// RGBA bytes (red, green, blue, alpha), rows from the top down.
struct WindowIcon {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct AppContext {
    AppSettings settings;
    PackageMeta package;
    std::optional<WindowIcon> app_icon;  // always absent
    std::optional<WindowIcon> default_window_icon;
    AccessTable access;
    AssetTable assets;
    std::optional<std::vector<std::string>> page_api_scripts;  // always absent
};

AppContext build_app_context(AssetTable assets);

}  // namespace pennon::config
