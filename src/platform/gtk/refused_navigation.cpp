#include "platform/gtk/refused_navigation.h"

#include <glib.h>

#include "platform/gtk/gobject_ref.h"

namespace pennon::platform::gtk {

namespace {
std::string prefix() {
    return std::string(refused_navigation_scheme) + ":";
}
}  // namespace

std::string refused_navigation_url(std::string_view target) {
    // Only unreserved characters stay, so the engine's URL parser keeps the text as it is.
    const std::string text(target);
    GCharPtr escaped(g_uri_escape_string(text.c_str(), nullptr, FALSE));
    return prefix() + escaped.get();
}

std::optional<std::string> refused_navigation_target(std::string_view url) {
    const std::string head = prefix();
    if (!url.starts_with(head)) return std::nullopt;
    const std::string escaped(url.substr(head.size()));
    GCharPtr target(g_uri_unescape_string(escaped.c_str(), nullptr));
    if (!target) return std::nullopt;
    return std::string(target.get());
}

}  // namespace pennon::platform::gtk
