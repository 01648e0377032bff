// How the web process stops a top-level navigation to an outside URL, and how the window reads
// the refused target back.
//
// The web process gives the top frame's request the URL "pennon-refused:" followed by the target
// with every byte but the URL's unreserved characters percent-encoded. No scheme handler serves
// it, so the engine fails the load at once with nothing sent anywhere, and the window learns of it
// through the engine's failed-load report, which covers the top frame only. A page that navigates
// to such a URL itself is treated as for any other unknown scheme: it is wrapped once more.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pennon::platform {

inline constexpr std::string_view refused_navigation_scheme = "pennon-refused";

// The URL that stands in for a refused navigation to `target`.
std::string refused_navigation_url(std::string_view target);

// The target of a refused navigation, when `url` stands in for one.
std::optional<std::string> refused_navigation_target(std::string_view url);

}  // namespace pennon::platform
