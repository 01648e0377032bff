// Turning bytes that should be UTF-8 (file names, for instance) into valid UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace pennon::text {

// `bytes` unchanged when they are valid UTF-8; otherwise each maximal ill-formed subsequence
// becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace pennon::text
