// Whether a page's text holds nothing but Unicode white space.
#pragma once

#include <string_view>

namespace pennon::print {

// True when `text` is empty or made only of characters with the Unicode White_Space property.
// A byte sequence that is not UTF-8 counts as a visible character.
bool is_blank(std::string_view text);

}  // namespace pennon::print
