// The host parser and serializers: domains, IPv4 and IPv6 addresses, opaque hosts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "url/url_record.h"

namespace pennon::url {

enum class HostSyntax { Special, Opaque };

// The host parser on the percent-encoded text between the authority's "@" and its port.
Result<Host> parse_host(std::string_view input, HostSyntax syntax);

using Ipv6Address = std::array<std::uint16_t, 8>;
Result<std::uint32_t> parse_ipv4(std::string_view input);
Result<Ipv6Address> parse_ipv6(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const Ipv6Address& address);  // without brackets

}  // namespace pennon::url
