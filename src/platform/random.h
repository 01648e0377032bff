// Bytes from the system's cryptographic random generator.
#pragma once

#include <cstdint>
#include <span>

namespace pennon::platform {

// Fills the buffer completely; a generator that cannot deliver is a fatal error.
void fill_random(std::span<std::uint8_t> buffer);

}  // namespace pennon::platform
