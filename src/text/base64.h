// Strict base64 (RFC 4648, standard alphabet): "=" padding required, canonical last symbol.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pennon::text {

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace pennon::text
