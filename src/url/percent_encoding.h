// Percent-encode sets and percent-encoding/decoding of bytes, as the URL Standard defines them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pennon::url {

// Every set includes the C0 control set; special-query, path and userinfo include the query set,
// and userinfo includes the path set.
enum class EncodeSet : std::uint8_t {
    C0Control,     // C0 controls and every code point above U+007E
    Fragment,      // C0Control and space " < > `
    Query,         // C0Control and space " # < >
    SpecialQuery,  // Query and '
    Path,          // Query and ? ^ ` { }
    Userinfo,      // Path and / : ; = @ [ \ ] |
};

bool in_encode_set(std::uint8_t byte, EncodeSet set);

// Appends "%" and the byte's two upper-case hex digits.
void append_percent_byte(std::string& out, std::uint8_t byte);

// Appends `byte`, percent-encoded when it is in `set`. A code point's UTF-8 bytes above U+007E
// are all in every set, so appending them one by one is "UTF-8 percent-encode".
void append_percent_encoded(std::string& out, std::uint8_t byte, EncodeSet set);
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// "%" followed by two ASCII hex digits becomes the byte they spell; everything else stays.
std::string percent_decode(std::string_view input);

bool is_ascii_hex_digit(char c);
bool starts_with_two_hex_digits(std::string_view text);

}  // namespace pennon::url
