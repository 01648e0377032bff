// The basic URL parser: the state machine of the URL Standard, over UTF-8 bytes.
#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "url/url_record.h"

namespace pennon::url {

enum class ParserState {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Hostname,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// Parses `input` into a new record, against `base` when given.
Result<UrlRecord> parse_url_record(std::string_view input, const UrlRecord* base);

// Runs the parser on an existing record from `state_override`, as the URL setters do. Supported
// overrides: Hostname, Port, PathStart, OpaquePath, Query and Fragment.
Result<void> parse_with_override(std::string_view input, UrlRecord& url,
                                 ParserState state_override);

}  // namespace pennon::url
