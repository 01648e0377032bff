#include "config/authorize.h"

#include <utility>

#include "config/asset_scheme.h"
#include "config/command_key.h"

namespace pennon::config {
namespace {

constexpr std::string_view localhost = "localhost";

bool origin_fits(const CallOrigin& granted, const PageOrigin& page) {
    if (std::holds_alternative<LocalOrigin>(granted)) {
        return std::holds_alternative<LocalOrigin>(page);
    }
    const url::Url* page_url = std::get_if<url::Url>(&page);
    return page_url != nullptr && std::get<RemoteOrigin>(granted).pattern->test(*page_url);
}

bool any_matches(const std::vector<url::GlobPattern>& patterns, std::string_view label) {
    for (const url::GlobPattern& pattern : patterns) {
        if (pattern.matches(label)) return true;
    }
    return false;
}

bool labels_fit(const CommandGrant& grant, const CommandCall& call) {
    return any_matches(grant.webview_labels, call.webview_label) ||
           any_matches(grant.window_labels, call.window_label);
}

// The grants of the command that fit the call; a denied command has none.
std::vector<CommandGrant> fitting_grants(const AccessTable& table, const CommandCall& call,
                                         const PageOrigin& page) {
    const std::string command(call.command);
    if (auto denied = table.denied_commands.find(command); denied != table.denied_commands.end()) {
        for (const CommandGrant& grant : denied->second) {
            if (origin_fits(grant.origin, page)) return {};
        }
    }
    std::vector<CommandGrant> kept;
    if (auto allowed = table.allowed_commands.find(command);
        allowed != table.allowed_commands.end()) {
        for (const CommandGrant& grant : allowed->second) {
            if (origin_fits(grant.origin, page) && labels_fit(grant, call)) kept.push_back(grant);
        }
    }
    return kept;
}

}  // namespace

PageOrigin classify_page(const url::Url& page_url, const SchemeRegistry& is_registered_scheme) {
    // Local pages are this engine's own forms of the program's content only: the asset scheme and
    // the schemes the application registered, on "localhost" ("pennon://localhost/",
    // "dprint://localhost/5"). Web pages are remote whatever their host: the engine resolves
    // every "*.localhost" name to loopback, where any web server may answer.
    if (page_url.host() != localhost) return page_url;
    const std::string scheme(page_url.scheme());
    if (scheme == asset_scheme || is_registered_scheme(scheme)) return LocalOrigin{};
    return page_url;
}

Authorization authorize_command(const AccessTable& table, std::string_view invoke_key,
                                const CommandCall& call,
                                const SchemeRegistry& is_registered_scheme) {
    const PageOrigin page = classify_page(call.page_url, is_registered_scheme);

    if (call.key != invoke_key) return CallDropped{std::string(call.key)};

    std::vector<CommandGrant> grants = fitting_grants(table, call, page);
    auto passed = [&grants] {
        if (grants.empty()) return CallPassed{};
        return CallPassed{std::move(grants)};
    };

    const bool family_command = call.command.starts_with(plugin_prefix);
    if (!table.has_app_family && std::holds_alternative<LocalOrigin>(page) && !family_command) {
        return passed();
    }
    if (call.command == channel_data_command) return passed();
    if (grants.empty()) {
        return CallRefused{"Command " + std::string(call.command) + " not allowed by ACL"};
    }
    return passed();
}

}  // namespace pennon::config
