// Which URLs belong outside the program, and the navigation handler of application windows that
// hands them to the system's default handler instead of loading them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/window_shell.h"
#include "url/url.h"

namespace pennon::shell {

// Hosts that always open outside the program, with every subdomain at any depth.
inline constexpr std::array<std::string_view, 14> external_hosts = {
    // One messaging service: its short links, API, web client and main domain.
    "wa.me",
    "api.whatsapp.com",
    "web.whatsapp.com",
    "whatsapp.com",
    // The link host of a second messaging service.
    "t.me",
    // The two mobile app stores.
    "play.google.com",
    "apps.apple.com",
    // Three social networks.
    "facebook.com",
    "instagram.com",
    "tiktok.com",
    // A video site and its short links.
    "youtube.com",
    "youtu.be",
    // The maps of a search company.
    "maps.google.com",
    // A link shortener.
    "bit.ly",
};

// True when the URL is to be opened by the system rather than in an application window.
bool is_external(const url::Url& url);

// The navigation handler of every application window: an external URL goes to the system's
// default handler and the window stays on its page.
platform::NavigationVerdict navigation_guard(const std::string& target);

// Hands the URL to the system's default handler for its scheme, without waiting and without
// reporting. URLs that name local or network files are not handed over.
void open_externally(const url::Url& url);

}  // namespace pennon::shell
