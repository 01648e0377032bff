#include "text/z85.h"

#include <string_view>

namespace pennon::text {

namespace {

// The 85 characters of the Z85 alphabet, digit 0 first.
constexpr std::string_view alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(alphabet.size() == 85);

}  // namespace

// ZeroMQ RFC 32, "Encoding": the binary frame is taken four bytes at a time, each group read as a
// 32-bit big-endian number and written as five base-85 digits, most significant first.
Result<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 4 != 0) {
        return fail("z85: input length must be a multiple of 4");
    }
    std::string text(bytes.size() / 4 * 5, '\0');
    for (std::size_t group = 0; group < bytes.size() / 4; ++group) {
        const std::uint8_t* in = bytes.data() + group * 4;
        std::uint32_t value = (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) |
                              (std::uint32_t{in[2]} << 8) | std::uint32_t{in[3]};
        char* out = text.data() + group * 5;
        for (int digit = 4; digit >= 0; --digit) {
            out[digit] = alphabet[value % 85];
            value /= 85;
        }
    }
    return text;
}

}  // namespace pennon::text
