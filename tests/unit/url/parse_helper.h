// Parses an input against an optional base text, as the tables below give them.
#pragma once

#include "url/url.h"

namespace pennon::url::testing {

inline Result<Url> parse_against(std::string_view input, const char* base) {
    if (!base) return Url::parse(input);
    Result<Url> base_url = Url::parse(base);
    if (!base_url) return fail("base does not parse: " + base_url.error().text);
    return Url::parse(input, &*base_url);
}

}  // namespace pennon::url::testing
