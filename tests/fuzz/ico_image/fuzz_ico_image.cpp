// Feeds arbitrary bytes to the icon decoder as an ICO file, asking for the size that its first
// directory entry names and for 32 × 32. A decoded image must have exactly the asked size.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "config/ico_image.h"

namespace {

void decode(std::span<const std::uint8_t> ico, std::uint32_t width, std::uint32_t height) {
    auto icon = pennon::config::decode_ico_image(ico, width, height);
    if (icon && (icon->width != width || icon->height != height ||
                 icon->rgba.size() != std::size_t{width} * height * 4)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> ico(data, size);
    if (size >= 8) {
        decode(ico, data[6] == 0 ? 256 : data[6], data[7] == 0 ? 256 : data[7]);
    }
    decode(ico, 32, 32);
    return 0;
}
