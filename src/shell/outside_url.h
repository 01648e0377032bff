// Which URLs belong outside the program. The rule is pure: the window's navigation handler and
// `open_url` use it in the UI process, and the web process extension uses it to stop a top-level
// navigation before its request is sent.
#pragma once

#include <array>
#include <string_view>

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

}  // namespace pennon::shell
