// Z85 (ZeroMQ RFC 32): every four bytes, read as a big-endian 32-bit number, become five
// characters of the Z85 alphabet, most significant digit first.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace pennon::text {

// The input's length must be a multiple of four.
Result<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace pennon::text
