#include "shell/navigation.h"

#include <algorithm>

#include "config/asset_scheme.h"
#include "platform/system_opener.h"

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

// Schemes through which the desktop would open or run a local or network file that the page
// names.
bool names_a_file(std::string_view scheme) {
    return scheme == "file" || scheme == "smb" || scheme == "nfs" || scheme == "sftp" ||
           scheme == "afp" || scheme == "dav" || scheme == "davs";
}

}  // namespace

bool is_external(const url::Url& url) {
    const std::string_view scheme = url.scheme();
    if (is_internal_scheme(scheme)) return false;
    if (scheme == "http" || scheme == "https") return is_external_host(url.host().value_or(""));
    return true;
}

platform::NavigationVerdict navigation_guard(const std::string& target) {
    auto url = url::Url::parse(target);
    // The engine only navigates to URLs it could parse; one ours cannot read is left to it.
    if (!url || !is_external(*url)) return platform::NavigationVerdict::Allow;
    open_externally(*url);
    return platform::NavigationVerdict::Refuse;
}

void open_externally(const url::Url& url) {
    if (names_a_file(url.scheme())) return;
    platform::open_with_default_handler(url.href());
}

}  // namespace pennon::shell
