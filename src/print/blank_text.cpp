/*
 * Walks the text one UTF-8 code point at a time and stops at the first one that is not white
 * space.
 */
#include "print/blank_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>

namespace pennon::print {

bool is_blank(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::size_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        // U8_NEXT yields a negative code point for an ill-formed sequence, so such bytes end the
        // walk as visible text.
        if (c < 0 || !u_isUWhiteSpace(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace pennon::print
