// The URL Pattern pattern parser: a pattern string becomes a part list; and the reverse, the
// normalised pattern string of a part list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pennon::url {

enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class PartModifier { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
    PartType type;
    std::string value;  // fixed text, or the regular expression of a Regexp part
    PartModifier modifier = PartModifier::None;
    std::string name;
    std::string prefix;
    std::string suffix;
};

// "options": the delimiter and prefix code points (each empty or one ASCII character).
struct PatternOptions {
    std::string_view delimiter;
    std::string_view prefix;
};
inline constexpr PatternOptions kDefaultOptions{"", ""};
inline constexpr PatternOptions kHostnameOptions{".", ""};
inline constexpr PatternOptions kPathnameOptions{"/", "/"};

// Canonicalises the fixed text of a pattern for one URL component.
using EncodingCallback = Result<std::string> (*)(std::string_view);

Result<std::vector<Part>> parse_pattern_string(std::string_view input, PatternOptions options,
                                               EncodingCallback encode);
std::string generate_pattern_string(const std::vector<Part>& parts, PatternOptions options);

// "Escape a pattern string": a "\" before each of + * ? : { } ( ) \.
std::string escape_pattern_string(std::string_view input);

// The regular expression that a segment wildcard stands for, e.g. "[^\/]+?" for paths.
std::string segment_wildcard_regexp(PatternOptions options);
inline constexpr std::string_view kFullWildcardRegexp = ".*";

}  // namespace pennon::url
