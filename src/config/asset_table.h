// The embedded local content: assets kept Brotli-compressed under their keys ("/index.html") and
// decompressed on every lookup, plus the content-security-policy hashes to add to HTML pages.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pennon::config {

using AssetMap = std::map<std::string_view, std::span<const std::uint8_t>, std::less<>>;
using CspHashes = std::vector<std::string_view>;
using PageCspMap = std::map<std::string_view, CspHashes, std::less<>>;

// Made of constant data only; read-only once built, so lookups need no lock.
class AssetTable {
  public:
    AssetTable() = default;
    AssetTable(AssetMap assets, CspHashes global_csp_hashes, PageCspMap page_csp_hashes);

    // The decompressed bytes of the asset under exactly this key; nothing when there is no such
    // key or its data does not decode. Each call decompresses into a new buffer.
    std::optional<std::vector<std::uint8_t>> asset_lookup(std::string_view key) const;
    // Every key with its compressed bytes.
    const AssetMap& asset_iterate() const { return assets_; }
    // The global hashes followed by the page's own.
    CspHashes asset_csp_hashes(std::string_view page_key) const;

  private:
    AssetMap assets_;
    CspHashes global_csp_hashes_;
    PageCspMap page_csp_hashes_;
};

// The program's own table: "/index.html" holds the loading page; no CSP hashes.
AssetTable embedded_asset_table();

}  // namespace pennon::config
