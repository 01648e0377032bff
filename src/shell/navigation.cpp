#include "shell/navigation.h"

#include "platform/system_opener.h"

namespace pennon::shell {

namespace {

// Schemes through which the desktop would open or run a local or network file that the page
// names.
bool names_a_file(std::string_view scheme) {
    return scheme == "file" || scheme == "smb" || scheme == "nfs" || scheme == "sftp" ||
           scheme == "afp" || scheme == "dav" || scheme == "davs";
}

}  // namespace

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
