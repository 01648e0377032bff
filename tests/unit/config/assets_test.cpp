/*
 * Checks the asset table and the path lookup built on it. Assets are stored Brotli-compressed.
 * asset_lookup decompresses a key's bytes and gives nothing on a miss or on undecodable data.
 * asset_iterate exposes the stored compressed spans, and asset_csp_hashes joins the global hashes
 * with a page's own. find_asset_for_path maps a request path to a key through fallbacks ending at
 * /index.html. Tables built here use data compressed by compress.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/asset_path.h"
#include "config/asset_table.h"
#include "embedded/loading_page.h"

namespace pennon::config {
namespace {

// The exact text the embedded /index.html must decompress to. Its script replaces the page with
// the site's www address at once.
const std::string loading_page =
    "<!doctype html><meta charset=\"utf-8\"><title>Quillary</title>\n"
    "<body dir=\"rtl\" style=\"font-family:system-ui;text-align:center;padding:60px;"
    "background:#0E1F2A;color:#fff\">\n"
    "<h2>Quillary</h2><p>\u062C\u0627\u0631\u064A \u0627\u0644\u0641\u062A\u062D\u2026</p>\n"
    "<script>location.replace(\"https://www." PENNON_SITE_DOMAIN "/\");</script>\n";

std::string as_text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> compress(std::string_view text) {
    // BrotliEncoderMaxCompressedSize bounds the output for any input, so one call is enough. size
    // goes in as the buffer's capacity and comes back as the bytes written, hence the resize.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(
        BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE, text.size(),
        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

TEST(EmbeddedAssets, IndexHtmlIsTheLoadingPage) {
    AssetTable table = embedded_asset_table();
    auto page = table.asset_lookup("/index.html");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(as_text(*page), loading_page);
}

TEST(EmbeddedAssets, OtherKeysGiveNothing) {
    AssetTable table = embedded_asset_table();
    for (std::string_view key :
         {"", "/", "index.html", "/index.htm", "/INDEX.HTML", "/index.html/"}) {
        EXPECT_FALSE(table.asset_lookup(key).has_value()) << key;
    }
    // The length 12 keeps the trailing NUL inside the view, so lookup compares whole keys rather
    // than C strings.
    EXPECT_FALSE(table.asset_lookup(std::string_view("/index.html\0", 12)).has_value());
}

TEST(EmbeddedAssets, IterateGivesTheOneCompressedEntry) {
    AssetTable table = embedded_asset_table();
    const AssetMap& assets = table.asset_iterate();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets.begin()->first, "/index.html");
    std::span<const std::uint8_t> stored = assets.begin()->second;
    // The data pointer equals the embedded array's, so iteration hands out views of the stored
    // bytes rather than decompressed copies.
    EXPECT_EQ(stored.data(), embedded::loading_page.data());
    EXPECT_EQ(stored.size(), embedded::loading_page.size());
    EXPECT_LT(stored.size(), loading_page.size());  // kept compressed
}

TEST(EmbeddedAssets, NoContentSecurityPolicyHashes) {
    AssetTable table = embedded_asset_table();
    EXPECT_TRUE(table.asset_csp_hashes("/index.html").empty());
    EXPECT_TRUE(table.asset_csp_hashes("/other.html").empty());
}

TEST(AssetTable, CspHashesAreTheGlobalOnesThenThePagesOwn) {
    AssetTable table({}, {"'sha256-global'"}, {{"/a.html", {"'sha256-a'"}}});
    EXPECT_EQ(table.asset_csp_hashes("/a.html"), (CspHashes{"'sha256-global'", "'sha256-a'"}));
    EXPECT_EQ(table.asset_csp_hashes("/b.html"), (CspHashes{"'sha256-global'"}));
}

TEST(AssetTable, DataThatDoesNotDecodeGivesNothing) {
    std::span<const std::uint8_t> good = embedded::loading_page;
    const std::vector<std::uint8_t> garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01};
    // Half a valid stream fails, and so does a valid stream with one extra byte, so a stream must
    // end exactly where the data ends.
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<std::uint8_t> trailing(good.begin(), good.end());
    trailing.push_back(0x00);
    const std::vector<std::uint8_t> empty;

    const std::span<const std::uint8_t> inputs[] = {garbage, truncated, trailing, empty};
    for (std::span<const std::uint8_t> bytes : inputs) {
        AssetTable table({{"/index.html", bytes}}, {}, {});
        EXPECT_FALSE(table.asset_lookup("/index.html").has_value()) << bytes.size();
    }
}

TEST(AssetTable, LargeAssetsDecompressWhole) {
    std::string text(1 << 20, 'x');  // grows the output buffer many times over
    // Breaks the run of x every 97 characters so the text is not one repeated byte. For example,
    // index 97 becomes 'a' + 97 % 26 = 't'.
    for (std::size_t i = 0; i < text.size(); i += 97) text[i] = static_cast<char>('a' + i % 26);
    const std::vector<std::uint8_t> compressed = compress(text);
    AssetTable table({{"/big.txt", compressed}}, {}, {});
    auto bytes = table.asset_lookup("/big.txt");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(as_text(*bytes), text);
}

TEST(AssetPath, EveryPathAnswersTheLoadingPage) {
    AssetTable table = embedded_asset_table();
    // The embedded table holds only /index.html, so every path falls through to the root,
    // including nested, trailing-slash and percent-encoded ones.
    for (std::string_view path : {"", "/", "/index.html", "/orders", "/orders/", "/orders/42/edit",
                                  "/orders/42/edit/", "/index.html/x", "/%D8%A7"}) {
        auto asset = find_asset_for_path(table, path);
        ASSERT_TRUE(asset.ok()) << path;
        EXPECT_EQ(asset->key, "/index.html") << path;
        EXPECT_EQ(as_text(asset->bytes), loading_page) << path;
    }
}

TEST(AssetPath, TriesThePathThenHtmlThenIndexThenTheRoot) {
    const std::vector<std::uint8_t> about = compress("about");
    const std::vector<std::uint8_t> docs = compress("docs");
    const std::vector<std::uint8_t> script = compress("script");
    const std::vector<std::uint8_t> root = compress("root");
    AssetTable table({{"/about.html", about},
                      {"/docs/index.html", docs},
                      {"/app.js", script},
                      {"/index.html", root}},
                     {}, {});
    // Each case gives the key a path resolves to. /about gains .html, and /docs finds
    // /docs/index.html. /docs/ does not find it and falls to the root, as do the empty path and
    // unknown paths.
    const struct {
        std::string_view path;
        std::string_view key;
    } cases[] = {
        {"/app.js", "/app.js"},        {"/about", "/about.html"},   {"/about.html", "/about.html"},
        {"/docs", "/docs/index.html"}, {"/docs/", "/index.html"},   {"/", "/index.html"},
        {"", "/index.html"},           {"/missing", "/index.html"},
    };
    for (const auto& c : cases) {
        auto asset = find_asset_for_path(table, c.path);
        ASSERT_TRUE(asset.ok()) << c.path;
        EXPECT_EQ(asset->key, c.key) << c.path;
    }
}

TEST(AssetPath, NothingFoundNamesThePath) {
    const std::vector<std::uint8_t> garbage = {0xFF, 0xFF, 0xFF};
    // An empty table fails, and so does one whose root does not decode. An undecodable root counts
    // as not found, and the error text carries the requested path.
    const AssetTable tables[] = {AssetTable(), AssetTable({{"/index.html", garbage}}, {}, {})};
    for (const AssetTable& table : tables) {
        auto asset = find_asset_for_path(table, "/orders/7");
        ASSERT_FALSE(asset.ok());
        EXPECT_EQ(asset.error().text, "asset not found: /orders/7");
    }
}

}  // namespace
}  // namespace pennon::config
