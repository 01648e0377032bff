// The URL Pattern steps around URLPatternInit: the constructor-string parser that turns a
// pattern text into an init, and "process a URLPatternInit".
#pragma once

#include <string_view>

#include "base/result.h"
#include "url/pattern_component.h"
#include "url/url_pattern.h"

namespace pennon::url {

// "pattern" keeps pattern syntax as written; "url" canonicalises literal URL components.
enum class InitType { Pattern, Url };

Result<UrlPatternInit> parse_constructor_string(std::string_view input);
Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type);

// "Protocol component matches a special scheme": whether any special scheme fits.
bool matches_special_scheme(const PatternComponent& protocol);

}  // namespace pennon::url
