// Reads one image out of an ICO file as RGBA, the way the system's icon loader hands it over.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "config/app_context.h"

namespace pennon::config {

// The first entry of exactly width × height pixels, decoded:
// - a PNG entry as its RGBA pixels;
// - a 24- or 32-bit bitmap entry read as blue, green, red, alpha (24-bit pixels with alpha 0);
//   when every alpha byte is 0, alpha comes from the AND mask instead (255 where the mask bit is
//   clear, 0 where it is set); the mask is read only then. Red and blue are then swapped.
// Other entry kinds (palette bitmaps, compressed bitmaps) are refused.
Result<WindowIcon> decode_ico_image(std::span<const std::uint8_t> ico, std::uint32_t width,
                                    std::uint32_t height);

}  // namespace pennon::config
