/*
 * Turns a capability into the command table that the permission check reads. Resolver walks the
 * capability's permission references through the catalogue, following groups recursively, and
 * collects sets of allowed and denied command keys. capability_grants compiles the label globs and
 * URL patterns once, into one grant per admitted origin. resolve_capability then gives every
 * collected key its own copy of that grant list. Any failing reference or pattern ends the whole
 * resolution with its error.
 */
#include "config/capability.h"

#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "config/command_key.h"
#include "config/product_site.h"
#include "url/glob.h"
#include "url/url_pattern.h"

namespace pennon::config {
namespace {

constexpr std::string_view www_site_host = config::PRODUCT_HOSTS[0];
constexpr std::string_view site_host = config::PRODUCT_HOSTS[1];
static_assert(www_site_host.starts_with("www.") && www_site_host.substr(4) == site_host);

// "plugin:window|title" for `title` of "core:window"; the bare name for the application's own.
std::string command_key(std::string_view family, std::string_view command) {
    // Application commands keep their bare name, so "__app__" with "print_html" gives
    // "print_html". "core:window" with "title" loses "core:" and gives "plugin:window|title", and
    // "dialog" with "message" gives "plugin:dialog|message".
    if (family == app_family_key) return std::string(command);
    constexpr std::string_view core_prefix = "core:";
    if (family.starts_with(core_prefix)) family.remove_prefix(core_prefix.size());
    std::string key(plugin_prefix);
    key.append(family).append("|").append(command);
    return key;
}

// The sets sort keys and drop duplicates, so a command reached through several permissions gets
// one key; the same key can sit in both sets.
struct CommandKeys {
    std::set<std::string> allowed;
    std::set<std::string> denied;
};

// Collects keys with add and hands them over with take, which moves them out, so take belongs
// after the last add; the catalogue is borrowed and must outlive the resolver.
class Resolver {
  public:
    explicit Resolver(const PermissionCatalogue& catalogue) : catalogue_(catalogue) {}

    // Adds the commands that `reference`, read inside `family_key`, allows and denies.
    Result<void> add(std::string_view family_key, std::string_view reference) {
        // A reference is split at its last colon: "core:path:default" becomes family "core:path"
        // and name "default", while "allow-drawer" keeps the family it was read in.
        std::string_view name = reference;
        if (auto colon = reference.rfind(':'); colon != std::string_view::npos) {
            family_key = reference.substr(0, colon);
            name = reference.substr(colon + 1);
        }
        std::string qualified = std::string(family_key) + ":" + std::string(name);
        auto family = catalogue_.find(std::string(family_key));
        if (family == catalogue_.end()) return fail("unknown permission " + qualified);
        // Each qualified name is expanded once; a second reference to it, through another group or
        // a cycle of groups, adds nothing and succeeds. The mark is set before expansion, so a
        // group that reaches itself stops instead of recursing.
        if (!visited_.insert(qualified).second) return {};

        // A permission of this name is chosen over a group of the same name.
        if (auto entry = family->second.permissions.find(std::string(name));
            entry != family->second.permissions.end()) {
            return add_entry(family->first, entry->second, qualified);
        }
        const PermissionGroup* group = nullptr;
        // Only the name "default" reaches the family's default group; other names are looked up
        // among its named groups.
        if (name == "default" && family->second.default_group) {
            group = &*family->second.default_group;
        } else if (auto named = family->second.named_groups.find(std::string(name));
                   named != family->second.named_groups.end()) {
            group = &named->second;
        }
        if (group == nullptr) return fail("unknown permission " + qualified);
        // Members are read inside the group's family, so a bare member names a permission of that
        // family. The first failing member ends the walk with its error, and the keys of earlier
        // members stay added.
        for (const std::string& member : group->members) {
            if (auto added = add(family->first, member); !added) return added;
        }
        return {};
    }

    CommandKeys take() { return std::move(keys_); }

  private:
    Result<void> add_entry(const std::string& family_key, const PermissionEntry& entry,
                           const std::string& qualified) {
        // The command table has no place for scope values, so any entry carrying allowed or denied
        // scope fails the whole resolution, as the opener family's "allow-default-urls" would.
        if (entry.allowed_scope || entry.denied_scope) {
            return fail("permission " + qualified + " carries scope values");
        }
        for (const std::string& command : entry.allowed_commands) {
            keys_.allowed.insert(command_key(family_key, command));
        }
        for (const std::string& command : entry.denied_commands) {
            keys_.denied.insert(command_key(family_key, command));
        }
        return {};
    }

    const PermissionCatalogue& catalogue_;
    // Qualified names ("family:name") already expanded.
    std::set<std::string> visited_;
    CommandKeys keys_;
};

// Compiles the label globs in order; the first that fails ends the call, with its text in the
// error.
Result<std::vector<url::GlobPattern>> compile_globs(const std::vector<std::string>& texts) {
    std::vector<url::GlobPattern> patterns;
    for (const std::string& text : texts) {
        auto pattern = url::GlobPattern::compile(text);
        if (!pattern) return fail("label pattern " + text + ": " + pattern.error().text);
        patterns.push_back(std::move(pattern).value());
    }
    return patterns;
}

// The grants every key of the capability gets: local pages first, then each remote pattern in
// the capability's order. Copies share the compiled URL patterns.
Result<std::vector<CommandGrant>> capability_grants(const CapabilityGrant& capability) {
    auto window_labels = compile_globs(capability.window_labels);
    if (!window_labels) return window_labels.error();
    auto webview_labels = compile_globs(capability.webview_labels);
    if (!webview_labels) return webview_labels.error();

    std::vector<CallOrigin> origins;
    // Local pages, when allowed, take the first grant, and each remote URL pattern adds one after
    // it in list order. So application_capability gives three grants per key: local, the bare
    // host, the www host.
    if (capability.local_pages == LocalPages::Allowed) origins.emplace_back(LocalOrigin{});
    for (const std::string& text : capability.remote_urls) {
        auto pattern = url::UrlPattern::compile_remote(text);
        if (!pattern) return fail("URL pattern " + text + ": " + pattern.error().text);
        // The compiled URL pattern sits behind a shared pointer, so the per-key copies of this
        // grant share it, while the label glob vectors are copied into each grant.
        origins.emplace_back(RemoteOrigin{
            text, std::make_shared<const url::UrlPattern>(std::move(pattern).value())});
    }

    std::vector<CommandGrant> grants;
    for (CallOrigin& origin : origins) {
        // No grant built here carries a scope.
        grants.push_back(
            CommandGrant{std::move(origin), *window_labels, *webview_labels, std::nullopt});
    }
    return grants;
}

}  // namespace

CapabilityGrant application_capability() {
    CapabilityGrant capability;
    // Windows labelled exactly "main" or matching "w-*". No webview label patterns are given, so
    // the webview label alone never admits a call.
    capability.window_labels = {"main", "w-*"};
    capability.local_pages = LocalPages::Allowed;
    // SITE_URL_PATTERNS: the host without "www." first, then the "www." host.
    for (std::string_view host : {site_host, www_site_host}) {
        capability.remote_urls.push_back("https://" + std::string(host) + "/*");
    }
    // Bare references are read in the application's own family; "core:default" expands through the
    // core family's group into every core family's default group.
    capability.permissions = {
        "core:default",     "allow-drawer",       "allow-list-printers", "allow-open-url",
        "allow-print-html", "allow-print-silent", "allow-save-file",     "allow-selftest",
    };
    return capability;
}

Result<CommandTable> resolve_capability(const PermissionCatalogue& catalogue,
                                        const CapabilityGrant& capability) {
    // References are resolved before any pattern is compiled, so an unknown permission is reported
    // ahead of a pattern error.
    Resolver resolver(catalogue);
    for (const std::string& reference : capability.permissions) {
        if (auto added = resolver.add(app_family_key, reference); !added) return added.error();
    }
    CommandKeys keys = resolver.take();

    auto grants = capability_grants(capability);
    if (!grants) return grants.error();

    CommandTable table;
    // Every key gets its own copy of the whole grant list, in capability order.
    for (const std::string& key : keys.allowed) table.allowed_commands.emplace(key, *grants);
    for (const std::string& key : keys.denied) table.denied_commands.emplace(key, *grants);
    return table;
}

}  // namespace pennon::config
