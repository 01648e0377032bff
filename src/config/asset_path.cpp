#include "config/asset_path.h"

#include <array>

namespace pennon::config {

namespace {

// Keys are compared in their normalised form, with a leading "/".
std::string normalised_key(std::string_view candidate) {
    if (candidate.starts_with('/')) {
        return std::string(candidate);
    }
    return "/" + std::string(candidate);
}

}  // namespace

Result<FoundAsset> find_asset_for_path(const AssetTable& table, std::string_view path) {
    // The root is looked up as "index.html"; any other path without its leading "/".
    std::string_view relative = path.starts_with('/') ? path.substr(1) : path;
    std::string base = relative.empty() ? std::string("index.html") : std::string(relative);

    const std::array<std::string, 4> candidates = {
        base,
        base + ".html",
        base + "/index.html",
        "index.html",
    };
    for (const std::string& candidate : candidates) {
        std::string key = normalised_key(candidate);
        if (auto bytes = table.asset_lookup(key)) {
            return FoundAsset{std::move(key), std::move(*bytes)};
        }
    }
    return fail("asset not found: " + std::string(path));
}

}  // namespace pennon::config
