#include "config/authorize.h"

#include <utility>

#include "config/asset_scheme.h"
#include "config/command_key.h"

namespace pennon::config {
namespace {

constexpr std::string_view localhost = "localhost";
constexpr std::string_view localhost_suffix = ".localhost";

bool is_web_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https";
}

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
    const std::string_view scheme = page_url.scheme();
    // The asset scheme as pages reach it under http(s): "<scheme>.localhost". The application's
    // base URL is that same host, since its front end is a directory and not a URL.
    const std::string asset_host = std::string(asset_scheme) + std::string(localhost_suffix);

    if (is_web_scheme(scheme)) {
        const std::optional<std::string> domain = page_url.domain();
        if (!domain) return page_url;
        if (*domain == asset_host) return LocalOrigin{};
        // "http(s)://<x>.localhost" of a scheme <x> that the application registered.
        if (domain->ends_with(localhost_suffix)) {
            const std::string name = domain->substr(0, domain->size() - localhost_suffix.size());
            if (!name.empty() && is_registered_scheme(name)) return LocalOrigin{};
        }
        return page_url;
    }
    // This engine reaches a private scheme <x> as "<x>://localhost/".
    if (page_url.host() == localhost) {
        const std::string name(scheme);
        if (scheme == asset_scheme || is_registered_scheme(name)) return LocalOrigin{};
    }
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
