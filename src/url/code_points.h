// Classes of code points that the URL parsers test, on the bytes of UTF-8 text. Bytes of
// non-ASCII code points are in none of these classes.
#pragma once

#include <string_view>

namespace pennon::url {

inline bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
inline bool is_ascii_alpha(char c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline bool is_ascii_alphanumeric(char c) {
    return is_ascii_digit(c) || is_ascii_alpha(c);
}
inline char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
}

// "A forbidden host code point is U+0000 NULL, U+0009 TAB, U+000A LF, U+000D CR, U+0020 SPACE,
// U+0023 (#), U+002F (/), U+003A (:), U+003C (<), U+003E (>), U+003F (?), U+0040 (@), U+005B ([),
// U+005C (\), U+005D (]), U+005E (^), or U+007C (|)."
inline bool is_forbidden_host_code_point(char c) {
    switch (c) {
        case '\0':
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

// "A forbidden domain code point is a forbidden host code point, a C0 control, U+0025 (%), or
// U+007F DELETE."
inline bool is_forbidden_domain_code_point(char c) {
    auto byte = static_cast<unsigned char>(c);
    return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

// "A Windows drive letter is two code points, of which the first is an ASCII alpha and the
// second is either U+003A (:) or U+007C (|). A normalized Windows drive letter is a Windows
// drive letter of which the second code point is U+003A (:)."
inline bool is_windows_drive_letter(std::string_view text) {
    return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}
inline bool is_normalized_windows_drive_letter(std::string_view text) {
    return is_windows_drive_letter(text) && text[1] == ':';
}

// "A string starts with a Windows drive letter if all of the following are true: its length is
// greater than or equal to 2; its first two code points are a Windows drive letter; its length
// is 2 or its third code point is U+002F (/), U+005C (\), U+003F (?), or U+0023 (#)."
inline bool starts_with_windows_drive_letter(std::string_view text) {
    if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) return false;
    return text.size() == 2 || text[2] == '/' || text[2] == '\\' || text[2] == '?' ||
           text[2] == '#';
}

}  // namespace pennon::url
