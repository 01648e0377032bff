// How the asset scheme finds the asset for a request path. The fallbacks end at "/index.html", so
// every path of the scheme answers the loading page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/asset_table.h"

namespace pennon::config {

struct FoundAsset {
    std::string key;  // normalised, with a leading "/"
    std::vector<std::uint8_t> bytes;
};

// Fails with "asset not found: {path}" when even the last fallback finds nothing.
Result<FoundAsset> find_asset_for_path(const AssetTable& table, std::string_view path);

}  // namespace pennon::config
