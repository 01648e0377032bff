/*
 * Keeps the assets brotli-compressed and decompresses one on each lookup; a page's CSP hashes are
 * the global list plus its own. The built-in table holds only the loading page, as /index.html.
 */
#include "config/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "embedded/loading_page.h"

namespace pennon::config {

namespace {

using DecoderState = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;

// Brotli (RFC 7932) into a buffer first sized to the compressed length, doubled while the decoder
// asks for room. Truncated or corrupt data, and bytes after the end of the stream, give nothing.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> input) {
    DecoderState state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr),
                       &BrotliDecoderDestroyInstance);
    if (!state) {
        return std::nullopt;
    }
    // At least one byte: a zero-sized buffer would stay zero when doubled and the loop would never
    // end.
    std::vector<std::uint8_t> output(std::max<std::size_t>(input.size(), 1));
    std::size_t available_in = input.size();
    const std::uint8_t* next_in = input.data();
    std::size_t written = 0;
    while (true) {
        std::size_t available_out = output.size() - written;
        std::uint8_t* next_out = output.data() + written;
        BrotliDecoderResult result = BrotliDecoderDecompressStream(
            state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // The decoder advances next_out and shrinks available_out; for a 100-byte buffer with 40
        // bytes left, written becomes 60.
        written = output.size() - available_out;
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes left after a complete stream make the whole asset invalid.
                if (available_in != 0) {
                    return std::nullopt;
                }
                output.resize(written);
                return output;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                // Resizing keeps the bytes written so far; the next round resumes at output.data()
                // + written, since the buffer may have moved.
                output.resize(output.size() * 2);
                break;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // all input was given: truncated
            case BROTLI_DECODER_RESULT_ERROR:
                return std::nullopt;
        }
    }
}

}  // namespace

AssetTable::AssetTable(AssetMap assets, CspHashes global_csp_hashes, PageCspMap page_csp_hashes)
    : assets_(std::move(assets)),
      global_csp_hashes_(std::move(global_csp_hashes)),
      page_csp_hashes_(std::move(page_csp_hashes)) {}

std::optional<std::vector<std::uint8_t>> AssetTable::asset_lookup(std::string_view key) const {
    auto found = assets_.find(key);
    if (found == assets_.end()) {
        return std::nullopt;
    }
    // Nothing is cached, so each lookup decompresses again, and a corrupt asset is reported as not
    // found.
    return brotli_decompress(found->second);
}

CspHashes AssetTable::asset_csp_hashes(std::string_view page_key) const {
    // Global hashes come first, then the page's own; a page without an entry gets only the global
    // ones.
    CspHashes hashes = global_csp_hashes_;
    if (auto page = page_csp_hashes_.find(page_key); page != page_csp_hashes_.end()) {
        hashes.insert(hashes.end(), page->second.begin(), page->second.end());
    }
    return hashes;
}

AssetTable embedded_asset_table() {
    return AssetTable({{"/index.html", embedded::loading_page}}, {}, {});
}

}  // namespace pennon::config
