// Feeds arbitrary text to the strict decoder after trimming. Decoding is canonical, so whatever
// decodes must be exactly what an independent encoder (GLib's) makes of the bytes; whatever fails
// must fail with one of the four error forms.
#include <glib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "text/base64.h"
#include "text/white_space.h"

namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view trimmed = pennon::text::trim_white_space(input);
    auto decoded = pennon::text::base64_decode(trimmed);
    if (decoded) {
        std::unique_ptr<gchar, decltype(&g_free)> encoded(
            g_base64_encode(decoded->data(), decoded->size()), &g_free);
        if (std::string_view(encoded.get()) != trimmed) std::abort();
        return 0;
    }
    const std::string_view error = decoded.error().text;
    if (!starts_with(error, "Invalid symbol ") && !starts_with(error, "Invalid input length: ") &&
        !starts_with(error, "Invalid last symbol ") && error != "Invalid padding") {
        std::abort();
    }
    return 0;
}
