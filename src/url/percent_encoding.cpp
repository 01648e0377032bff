#include "url/percent_encoding.h"

#include <array>

namespace pennon::url {
namespace {

// One bit per set for every byte; built once at compile time from the sets' definitions.
constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    auto add = [&](EncodeSet from, std::string_view chars) {
        for (char c : chars) {
            for (int set = static_cast<int>(from); set <= static_cast<int>(EncodeSet::Userinfo);
                 ++set) {
                table[static_cast<std::uint8_t>(c)] |= 1u << set;
            }
        }
    };
    // "The C0 control percent-encode set are the C0 controls and all code points greater than
    // U+007E (~)."
    for (int byte = 0; byte < 256; ++byte) {
        if (byte < 0x20 || byte > 0x7E) table[byte] = 0xFF;
    }
    // "The fragment percent-encode set is the C0 control percent-encode set and U+0020 SPACE,
    // U+0022 ("), U+003C (<), U+003E (>), and U+0060 (`)."
    for (char c : std::string_view{" \"<>`"}) {
        table[static_cast<std::uint8_t>(c)] |= 1u << static_cast<int>(EncodeSet::Fragment);
    }
    // "The query percent-encode set is the C0 control percent-encode set and U+0020 SPACE, U+0022
    // ("), U+0023 (#), U+003C (<), and U+003E (>)." The sets after it include it.
    add(EncodeSet::Query, " \"#<>");
    // "The special-query percent-encode set is the query percent-encode set and U+0027 (')."
    table[static_cast<std::uint8_t>('\'')] |= 1u << static_cast<int>(EncodeSet::SpecialQuery);
    // "The path percent-encode set is the query percent-encode set and U+003F (?), U+005E (^),
    // U+0060 (`), U+007B ({), and U+007D (})."
    add(EncodeSet::Path, "?^`{}");
    // "The userinfo percent-encode set is the path percent-encode set and U+002F (/), U+003A (:),
    // U+003B (;), U+003D (=), U+0040 (@), U+005B ([) to U+005D (]), inclusive, and U+007C (|)."
    add(EncodeSet::Userinfo, "/:;=@[\\]|");
    return table;
}

constexpr std::array<std::uint8_t, 256> kSets = make_table();

constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool in_encode_set(std::uint8_t byte, EncodeSet set) {
    return (kSets[byte] >> static_cast<int>(set)) & 1u;
}

void append_percent_byte(std::string& out, std::uint8_t byte) {
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xF]);
}

void append_percent_encoded(std::string& out, std::uint8_t byte, EncodeSet set) {
    if (!in_encode_set(byte, set)) {
        out.push_back(static_cast<char>(byte));
        return;
    }
    append_percent_byte(out, byte);
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
    for (char c : bytes) append_percent_encoded(out, static_cast<std::uint8_t>(c), set);
}

bool is_ascii_hex_digit(char c) {
    return hex_value(c) >= 0;
}

bool starts_with_two_hex_digits(std::string_view text) {
    return text.size() >= 2 && is_ascii_hex_digit(text[0]) && is_ascii_hex_digit(text[1]);
}

// "To percent-decode a byte sequence input: for each byte in input: if byte is not 0x25 (%),
// append byte; otherwise, if byte is 0x25 (%) and the next two bytes after byte are not in the
// ranges 0x30-0x39, 0x41-0x46 and 0x61-0x66, append byte; otherwise append the byte whose value
// is the two bytes interpreted as hexadecimal and skip the next two bytes."
std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '%' && starts_with_two_hex_digits(input.substr(i + 1))) {
            out.push_back(
                static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
            i += 2;
        } else {
            out.push_back(input[i]);
        }
    }
    return out;
}

}  // namespace pennon::url
