// A URL as the WHATWG URL Standard defines it: the basic URL parser, the serializer and the
// origin. Failures carry one of the texts of `UrlError`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "url/url_record.h"

namespace pennon::url {

// The texts a failed parse carries, one per kind of failure.
namespace url_error {
inline constexpr std::string_view empty_host = "empty host";
inline constexpr std::string_view invalid_idna = "invalid international domain name";
inline constexpr std::string_view invalid_port = "invalid port number";
inline constexpr std::string_view invalid_ipv4 = "invalid IPv4 address";
inline constexpr std::string_view invalid_ipv6 = "invalid IPv6 address";
inline constexpr std::string_view invalid_domain_character = "invalid domain character";
inline constexpr std::string_view relative_without_base = "relative URL without a base";
inline constexpr std::string_view too_long = "URLs more than 4 GB are not supported";
}  // namespace url_error

class Url {
  public:
    // The basic URL parser with no state override.
    static Result<Url> parse(std::string_view input, const Url* base = nullptr);

    const std::string& href() const;  // the serialisation, with fragment
    std::string_view scheme() const;  // without ":"
    bool is_special() const;
    std::string_view username() const;
    std::string_view password() const;
    HostKind host_kind() const;
    // The serialised host ("[::1]" for IPv6), or nothing for a null host.
    std::optional<std::string> host() const;
    // The host when it is a domain; nothing for IP addresses, opaque, empty or null hosts.
    std::optional<std::string> domain() const;
    std::optional<std::uint16_t> port() const;  // never the scheme's default port
    std::string path() const;                   // the URL path serializer's output
    bool has_opaque_path() const;
    std::optional<std::string_view> query() const;     // without "?"
    std::optional<std::string_view> fragment() const;  // without "#"
    // The serialised origin: "scheme://host[:port]", or "null" for an opaque origin.
    std::string origin() const;

  private:
    explicit Url(UrlRecord record);
    UrlRecord record_;
    std::string href_;
};

// Domain to ASCII (UTS #46 through ICU), as the host parser uses it.
Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

}  // namespace pennon::url
