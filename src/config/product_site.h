// The product web site's two host names, both derived from the build's site domain: the "www."
// host, on which the start URL lies, and the same host without that label.
#pragma once

#include <array>
#include <string_view>

namespace pennon::config {

inline constexpr std::string_view site_host = PENNON_SITE_DOMAIN;
inline constexpr std::string_view www_site_host = "www." PENNON_SITE_DOMAIN;
// PRODUCT_HOSTS: the host without "www." first, then the "www." host.
inline constexpr std::array<std::string_view, 2> product_hosts = {site_host, www_site_host};

}  // namespace pennon::config
