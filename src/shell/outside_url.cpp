#include "shell/outside_url.h"

#include <algorithm>

#include "config/asset_scheme.h"

namespace pennon::shell {

namespace {

bool is_internal_scheme(std::string_view scheme) {
    return scheme == "dprint" || scheme == "about" || scheme == "data" || scheme == "blob" ||
           scheme == config::asset_scheme;
}

// A host that is an entry or a subdomain of one at any depth. "xwa.me" is neither.
bool is_external_host(std::string_view host) {
    return std::any_of(external_hosts.begin(), external_hosts.end(),
                       [host](std::string_view entry) {
                           if (host == entry) return true;
                           return host.size() > entry.size() && host.ends_with(entry) &&
                                  host[host.size() - entry.size() - 1] == '.';
                       });
}

}  // namespace

bool is_external(const url::Url& url) {
    const std::string_view scheme = url.scheme();
    if (is_internal_scheme(scheme)) return false;
    if (scheme == "http" || scheme == "https") return is_external_host(url.host().value_or(""));
    return true;
}

}  // namespace pennon::shell
