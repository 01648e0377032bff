// How the web process extension turns a refused top-level navigation into a load that fails on
// the spot, and how the window reads the refused target back from the failed load's URL.
//
// The extension gives the top frame's request the URL "pennon-refused:" followed by the target
// with every reserved character percent-encoded. No scheme handler serves it, so the engine fails
// the load at once with nothing sent anywhere, and the window learns of it through `load-failed`,
// which the engine emits for the top frame only. A page that navigates to such a URL itself gets
// the same treatment as any other unknown scheme: the extension wraps it once more.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pennon::platform::gtk {

inline constexpr std::string_view refused_navigation_scheme = "pennon-refused";

// The URL that stands in for a refused navigation to `target`.
std::string refused_navigation_url(std::string_view target);

// The target of a refused navigation, when `url` stands in for one.
std::optional<std::string> refused_navigation_target(std::string_view url);

}  // namespace pennon::platform::gtk
