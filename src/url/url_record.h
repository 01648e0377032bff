// The URL record that the basic URL parser fills in, and its serializers. `Url` wraps one; the URL
// Pattern code works on records directly, with the parser's state overrides.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pennon::url {

enum class HostKind { None, Domain, Ipv4, Ipv6, Opaque, Empty };

// A parsed host, kept in its serialised form ("[::1]" for IPv6). Kind `None` is the null host.
struct Host {
    HostKind kind = HostKind::None;
    std::string text;
};

// "A special scheme is a scheme listed below": ftp 21, file (no port), http 80, https 443,
// ws 80, wss 443.
bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

struct UrlRecord {
    std::string scheme;
    std::string username;
    std::string password;
    Host host;
    std::optional<std::uint16_t> port;
    // A URL has either a list of path segments or an opaque path.
    std::vector<std::string> path;
    std::optional<std::string> opaque_path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool is_special() const { return is_special_scheme(scheme); }
    bool includes_credentials() const { return !username.empty() || !password.empty(); }
    bool has_opaque_path() const { return opaque_path.has_value(); }
    bool has_null_host() const { return host.kind == HostKind::None; }

    // The URL path serializer.
    std::string serialize_path() const;
    // The URL serializer, with or without the fragment.
    enum class Fragment { Include, Exclude };
    std::string serialize(Fragment fragment = Fragment::Include) const;
};

}  // namespace pennon::url
