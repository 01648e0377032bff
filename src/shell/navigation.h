// The navigation handler of application windows, which hands the URLs that belong outside the
// program to the system's default handler instead of loading them.
#pragma once

#include <string>

#include "platform/window_shell.h"
#include "shell/outside_url.h"
#include "url/url.h"

namespace pennon::shell {

// The navigation handler of every application window: an external URL goes to the system's
// default handler and the window stays on its page.
platform::NavigationVerdict navigation_guard(const std::string& target);

// Hands the URL to the system's default handler for its scheme, without waiting and without
// reporting. URLs that name local or network files are not handed over.
void open_externally(const url::Url& url);

}  // namespace pennon::shell
