// Trimming white space as Unicode defines it: every code point with the White_Space property
// (blank, tab, line feed, carriage return, no-break space, the other spaces and separators).
#pragma once

#include <string_view>

namespace pennon::text {

// `utf8` without the White_Space code points at either end; white space inside stays. A byte
// sequence that is not valid UTF-8 is not white space.
std::string_view trim_white_space(std::string_view utf8);

}  // namespace pennon::text
