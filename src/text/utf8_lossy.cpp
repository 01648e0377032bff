/*
 * Turns arbitrary bytes into valid UTF-8 with ICU's U8_NEXT. Each well-formed sequence is copied
 * unchanged, and each ill-formed one is replaced by one U+FFFD.
 */
#include "text/utf8_lossy.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace pennon::text {

std::string utf8_lossy(std::string_view bytes) {
    constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());

    std::string out;
    // The output can outgrow this reservation: a single bad byte becomes three replacement bytes.
    out.reserve(bytes.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        // U8_NEXT advances i past what it consumed and sets c negative for an ill-formed sequence,
        // so each such step adds one replacement.
        U8_NEXT(data, i, length, c);
        if (c < 0) {
            out += replacement;
        } else {
            out.append(
                bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    return out;
}

}  // namespace pennon::text
