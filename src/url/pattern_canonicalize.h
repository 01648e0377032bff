// The URL Pattern canonicalisation of component text through the URL parser: the encoding
// callbacks of the pattern parser, and the processing of URLs given as init members.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pennon::url {

Result<std::string> canonicalize_protocol(std::string_view value);
Result<std::string> canonicalize_username(std::string_view value);
Result<std::string> canonicalize_password(std::string_view value);
Result<std::string> canonicalize_hostname(std::string_view value,
                                          std::optional<std::string_view> protocol = std::nullopt);
Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
Result<std::string> canonicalize_port(std::string_view value,
                                      std::optional<std::string_view> protocol = std::nullopt);
Result<std::string> canonicalize_pathname(std::string_view value);
Result<std::string> canonicalize_opaque_pathname(std::string_view value);
Result<std::string> canonicalize_search(std::string_view value);
Result<std::string> canonicalize_hash(std::string_view value);

}  // namespace pennon::url
