#include "text/base64.h"

#include <array>
#include <cstddef>
#include <string>

namespace pennon::text {

namespace {

constexpr std::uint8_t not_a_symbol = 0xFF;
constexpr char padding = '=';

// The value of each byte in the standard alphabet (RFC 4648, table 1), or `not_a_symbol`.
constexpr std::array<std::uint8_t, 256> symbol_values = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(not_a_symbol);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return values;
}();

std::uint8_t value_of(char c) {
    return symbol_values[static_cast<unsigned char>(c)];
}
bool is_symbol(char c) {
    return value_of(c) != not_a_symbol;
}

Error invalid_symbol(char c, std::size_t offset) {
    return fail("Invalid symbol " + std::to_string(static_cast<unsigned char>(c)) + ", offset " +
                std::to_string(offset) + ".");
}

// Appends the bytes of `count` symbols (2, 3 or 4) starting at `group`: 6 bits each, the first
// `count * 6 / 8` whole bytes of them.
void append_group(std::vector<std::uint8_t>& out, const char* group, std::size_t count) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        bits = (bits << 6) | (i < count ? value_of(group[i]) : 0u);
    }
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    if (count >= 3) out.push_back(static_cast<std::uint8_t>(bits >> 8));
    if (count == 4) out.push_back(static_cast<std::uint8_t>(bits));
}

}  // namespace

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    // 1. The empty text is zero bytes.
    if (text.empty()) return out;

    // 2. A length of 4k+1 whose last byte is neither a symbol nor padding: that byte comes first.
    if (text.size() % 4 == 1 && !is_symbol(text.back()) && text.back() != padding) {
        return invalid_symbol(text.back(), text.size() - 1);
    }

    // 3. Every group of four but the last holds symbols only.
    const std::size_t last_start = text.size() - ((text.size() - 1) % 4 + 1);
    for (std::size_t i = 0; i < last_start; ++i) {
        if (!is_symbol(text[i])) return invalid_symbol(text[i], i);
    }

    // 4. The last group, left to right: padding only from its third place on, and only padding
    //    after the first "=".
    const std::string_view last = text.substr(last_start);
    std::size_t symbols = 0;
    std::size_t pads = 0;
    std::size_t first_pad = 0;
    for (std::size_t i = 0; i < last.size(); ++i) {
        const std::size_t offset = last_start + i;
        if (last[i] == padding) {
            if (i < 2) return invalid_symbol(padding, offset);
            if (pads == 0) first_pad = offset;
            ++pads;
        } else if (!is_symbol(last[i])) {
            return invalid_symbol(last[i], offset);
        } else if (pads > 0) {
            return invalid_symbol(padding, first_pad);
        } else {
            ++symbols;
        }
    }

    // 5. A single symbol carries fewer than eight bits.
    if (symbols == 1) return fail("Invalid input length: " + std::to_string(text.size()));

    // 6. The last group is complete: four symbols, or symbols followed by their padding.
    if (symbols + pads != 4) return fail("Invalid padding");

    // 7. Bits of the last symbol that no decoded byte uses must be zero.
    const std::size_t last_symbol = last_start + symbols - 1;
    const std::uint8_t unused_bits = symbols == 2 ? 0x0F : symbols == 3 ? 0x03 : 0x00;
    if ((value_of(text[last_symbol]) & unused_bits) != 0) {
        return fail("Invalid last symbol " +
                    std::to_string(static_cast<unsigned char>(text[last_symbol])) + ", offset " +
                    std::to_string(last_symbol) + ".");
    }

    // 8. Three bytes per full group; two or one from a padded last group.
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < last_start; i += 4) append_group(out, text.data() + i, 4);
    append_group(out, last.data(), symbols);
    return out;
}

}  // namespace pennon::text
