// The product web site: its start page and its two host names, from the domain fixed at build time.
#pragma once

#include <array>
#include <string_view>

namespace pennon::config {

// The root of the product site over https, on the host with the "www." prefix.
inline constexpr std::string_view DEFAULT_START_URL = "https://www." PENNON_SITE_DOMAIN "/";

// The host of DEFAULT_START_URL and the same host without "www.".
inline constexpr std::array<std::string_view, 2> PRODUCT_HOSTS = {"www." PENNON_SITE_DOMAIN,
                                                                  PENNON_SITE_DOMAIN};

}  // namespace pennon::config
