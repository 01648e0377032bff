// The permission catalogue and the command table resolved from the application's capability,
// checked on the table that start-up builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "config/access_table.h"
#include "config/command_key.h"
#include "config/product_site.h"

namespace pennon::config {
namespace {

// Builds the access table on the first call only; the function-local static means every test reads
// this one instance. Tests that change the capability resolve their own copy instead of touching
// this one.
const AccessTable& table() {
    static const AccessTable built = build_access_table();
    return built;
}

// Gives a command name its spelling inside a permission name by turning every underscore into a
// hyphen, so "emit_to" becomes "emit-to". The argument is taken by value, so the caller's string
// stays as it was.
std::string hyphenated(std::string text) {
    std::replace(text.begin(), text.end(), '_', '-');
    return text;
}

// Walks the catalogue in its own order next to the table below and checks each family's permission
// count and the size of its default group. A `std::nullopt` in `default_members` means the family
// must have no default group at all.
TEST(PermissionCatalogue, FamiliesAndCounts) {
    struct Expected {
        std::string key;
        std::size_t permissions;
        std::optional<std::size_t> default_members;
    };
    // The permission counts add up to 361 (14+32+8+10+44+16+2+24+36+158+10+7, with "core" adding
    // 0), which the total at the end checks. "core" holds no permissions, but its default group
    // has 9 members.
    const std::vector<Expected> expected = {
        {std::string(app_family_key), 14, std::nullopt},
        {"core", 0, 9},
        {"core:app", 32, 8},
        {"core:event", 8, 4},
        {"core:image", 10, 5},
        {"core:menu", 44, 22},
        {"core:path", 16, 8},
        {"core:resources", 2, 1},
        {"core:tray", 24, 12},
        {"core:webview", 36, 4},
        {"core:window", 158, 28},
        {"dialog", 10, 3},
        {"opener", 7, 3},
    };
    const PermissionCatalogue& catalogue = table().catalogue;
    // Asserted before the walk so the iterator cannot step past end() while it follows the 13
    // expected entries.
    ASSERT_EQ(catalogue.size(), 13u);
    // The map's own order is the expected order: the application's family sorts before "core".
    auto family = catalogue.begin();
    std::size_t total = 0;
    for (const Expected& want : expected) {
        SCOPED_TRACE(want.key);
        // A fatal check, because once one key is out of step every later family would be compared
        // with the wrong row.
        ASSERT_EQ(family->first, want.key);
        EXPECT_EQ(family->second.permissions.size(), want.permissions);
        // Asserted so that `default_group` is dereferenced below only when it is present.
        ASSERT_EQ(family->second.default_group.has_value(), want.default_members.has_value());
        if (want.default_members) {
            EXPECT_EQ(family->second.default_group->identifier, "default");
            EXPECT_EQ(family->second.default_group->description, "");
            EXPECT_EQ(family->second.default_group->members.size(), *want.default_members);
        }
        EXPECT_TRUE(family->second.named_groups.empty());
        EXPECT_FALSE(family->second.global_scope_schema.has_value());
        total += family->second.permissions.size();
        ++family;
    }
    EXPECT_EQ(total, 361u);
    EXPECT_TRUE(table().has_app_family);
}

// Every permission of every family but "dialog" and `allow-default-urls` follows the rule: it
// allows or denies exactly the one command its name gives, and carries nothing else.
TEST(PermissionCatalogue, PermissionsFollowTheNamingRule) {
    for (const auto& [family_key, family] : table().catalogue) {
        for (const auto& [identifier, entry] : family.permissions) {
            SCOPED_TRACE(family_key + " " + identifier);
            EXPECT_EQ(entry.identifier, identifier);
            // This check comes before the skip, so "dialog" and `allow-default-urls` must also
            // carry no description, denied scope, platforms or version.
            EXPECT_FALSE(entry.description || entry.denied_scope || entry.target_platforms ||
                         entry.version);
            if (family_key == "dialog" || identifier == "allow-default-urls") continue;
            EXPECT_FALSE(entry.allowed_scope);
            const bool allows = identifier.starts_with("allow-");
            // An identifier with neither prefix would make the name comparison below meaningless,
            // so the test stops there.
            ASSERT_TRUE(allows || identifier.starts_with("deny-"));
            // The prefix chooses which list must hold the single command. For example,
            // "deny-emit-to" needs denied_commands == {"emit_to"} and no allowed commands, and
            // "deny-" + hyphenated("emit_to") gives back the identifier.
            const auto& named = allows ? entry.allowed_commands : entry.denied_commands;
            const auto& other = allows ? entry.denied_commands : entry.allowed_commands;
            ASSERT_EQ(named.size(), 1u);
            EXPECT_TRUE(other.empty());
            EXPECT_EQ((allows ? "allow-" : "deny-") + hyphenated(named[0]), identifier);
        }
    }
}

TEST(PermissionCatalogue, ApplicationFamily) {
    // The application's family is looked up through `app_family_key`, not through a literal, so
    // the test follows that constant.
    const auto& permissions = table().catalogue.at(std::string(app_family_key)).permissions;
    const auto& print_html = permissions.at("allow-print-html");
    EXPECT_EQ(print_html.allowed_commands, std::vector<std::string>{"print_html"});
    EXPECT_TRUE(print_html.denied_commands.empty());
    const auto& deny_print_html = permissions.at("deny-print-html");
    EXPECT_TRUE(deny_print_html.allowed_commands.empty());
    EXPECT_EQ(deny_print_html.denied_commands, std::vector<std::string>{"print_html"});
    // "core" only gathers the core:* default groups and has no permissions of its own.
    EXPECT_TRUE(table().catalogue.at("core").permissions.empty());
}

TEST(PermissionCatalogue, DefaultGroupsKeepTheirOrder) {
    // Copies the default group's members as a vector, so the comparisons below check their order
    // as well as their contents.
    const auto members = [](const std::string& family) {
        return table().catalogue.at(family).default_group->members;
    };
    // The order path, event, window, webview, … is not alphabetical, so this shows that the group
    // keeps the order it was declared in.
    EXPECT_EQ(members("core"),
              (std::vector<std::string>{
                  "core:path:default", "core:event:default", "core:window:default",
                  "core:webview:default", "core:app:default", "core:image:default",
                  "core:resources:default", "core:menu:default", "core:tray:default"}));
    EXPECT_EQ(members("core:event"), (std::vector<std::string>{"allow-listen", "allow-unlisten",
                                                               "allow-emit", "allow-emit-to"}));
    // Index 2 is the third member of the core:app default group, the allow- permission built from
    // the shell-version command name.
    EXPECT_EQ(members("core:app")[2], "allow-" + hyphenated(std::string(shell_version_command)));
    EXPECT_EQ(members("dialog"),
              (std::vector<std::string>{"allow-message", "allow-save", "allow-open"}));
    // `allow-default-urls` belongs to this group, and that is why granting "opener:default" is
    // refused in ResolutionRefusesWhatItCannotHonour.
    EXPECT_EQ(members("opener"),
              (std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir",
                                        "allow-default-urls"}));
    // Members of the families' own default groups are "allow-" permissions of the same family.
    for (const auto& [family_key, family] : table().catalogue) {
        // "core" is skipped because its members are qualified names such as "core:path:default",
        // not local allow- identifiers. Families without a default group have nothing to check.
        if (family_key == "core" || !family.default_group) continue;
        for (const std::string& member : family.default_group->members) {
            SCOPED_TRACE(family_key + " " + member);
            EXPECT_TRUE(member.starts_with("allow-"));
            EXPECT_TRUE(family.permissions.contains(member));
        }
    }
}

TEST(PermissionCatalogue, DialogAndOpenerExceptions) {
    const auto& dialog = table().catalogue.at("dialog").permissions;
    // "ask", "confirm" and "message" all lead to the single command "message". This is why
    // "dialog" is left out of the naming rule: "allow-ask" would otherwise have to name a command
    // "ask".
    for (const char* name : {"ask", "confirm", "message"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dialog.at(std::string("allow-") + name).allowed_commands,
                  std::vector<std::string>{"message"});
        EXPECT_EQ(dialog.at(std::string("deny-") + name).denied_commands,
                  std::vector<std::string>{"message"});
    }
    const auto& opener = table().catalogue.at("opener").permissions;
    const PermissionEntry& default_urls = opener.at("allow-default-urls");
    EXPECT_TRUE(default_urls.allowed_commands.empty());
    EXPECT_TRUE(default_urls.denied_commands.empty());
    EXPECT_FALSE(default_urls.denied_scope);
    ASSERT_TRUE(default_urls.allowed_scope);
    std::vector<std::string> urls;
    // Each scope value must be an object with exactly the one key "url". The order of the
    // collected URLs is checked as well.
    for (const auto& value : *default_urls.allowed_scope) {
        ASSERT_EQ(value.size(), 1u);
        urls.push_back(value.at("url").get<std::string>());
    }
    EXPECT_EQ(urls, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
    // There is no deny- partner for the scoped permission, unlike the allow/deny pairs elsewhere.
    EXPECT_FALSE(opener.contains("deny-default-urls"));
}

// The 99 keys, written out as they stand in byte order.
std::vector<std::string> expected_keys() {
    // These three application keys come first because 'd', 'l' and 'o' sort below 'p'. The last
    // four follow the plugin keys because at the second byte 'r', 'e' and 's' compare above
    // "plugin:"'s 'l' or sort after 'p'; for example "print_html" > "plugin:…" since 'r' > 'l'.
    std::vector<std::string> keys = {"drawer", "list_printers", "open_url"};
    // The command counts are 8+4+5+22+8+1+12+4+28 = 92 plugin keys. Together with the 3+4 keys of
    // the application, that makes the 99.
    const std::map<std::string, std::vector<std::string>> families = {
        {"app",
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
          "supports_multiple_windows", "version", std::string(shell_version_command)}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu",
         {"append",
          "create_default",
          "get",
          "insert",
          "is_checked",
          "is_enabled",
          "items",
          "new",
          "popup",
          "prepend",
          "remove",
          "remove_at",
          "set_accelerator",
          "set_as_app_menu",
          "set_as_help_menu_for_nsapp",
          "set_as_window_menu",
          "set_as_windows_menu_for_nsapp",
          "set_checked",
          "set_enabled",
          "set_icon",
          "set_text",
          "text"}},
        {"path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
          "resolve_directory"}},
        {"resources", {"close"}},
        {"tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
          "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
          "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
        {"webview",
         {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"window",
         {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
          "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
          "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
          "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
          "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
          "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
          "scale_factor",       "scene_identifier",   "theme",           "title"}},
    };
    std::vector<std::string> plugin_keys;
    for (const auto& [family, commands] : families) {
        for (const std::string& command : commands) {
            plugin_keys.push_back("plugin:" + family + "|" + command);
        }
    }
    // The byte sort settles the plugin keys' final order, whatever the order the per-family lists
    // are written in.
    std::sort(plugin_keys.begin(), plugin_keys.end());
    keys.insert(keys.end(), plugin_keys.begin(), plugin_keys.end());
    keys.insert(keys.end(), {"print_html", "print_silent", "save_file", "selftest"});
    return keys;
}

// Reads the table's keys in map order, so the comparison with expected_keys() checks byte order
// too. 297 grants is 99 keys × 3 grants each. The start-up table denies nothing.
TEST(CommandTable, HoldsTheNinetyNineKeysInByteOrder) {
    std::vector<std::string> keys;
    std::size_t plugin_keys = 0, grants = 0;
    for (const auto& [key, key_grants] : table().allowed_commands) {
        keys.push_back(key);
        if (key.starts_with("plugin:")) ++plugin_keys;
        grants += key_grants.size();
    }
    EXPECT_EQ(keys, expected_keys());
    EXPECT_EQ(plugin_keys, 92u);
    EXPECT_EQ(keys.size() - plugin_keys, 7u);
    EXPECT_EQ(grants, 297u);
    EXPECT_TRUE(table().denied_commands.empty());
}

TEST(CommandTable, EveryKeyHasTheSameThreeGrants) {
    const std::vector<std::string> remote_texts = {
        "https://" + std::string(config::PRODUCT_HOSTS[1]) + "/*",
        "https://" + std::string(config::PRODUCT_HOSTS[0]) + "/*",
    };
    EXPECT_EQ(config::PRODUCT_HOSTS[0], "www." + std::string(config::PRODUCT_HOSTS[1]));
    const auto& first = table().allowed_commands.begin()->second;
    for (const auto& [key, grants] : table().allowed_commands) {
        SCOPED_TRACE(key);
        ASSERT_EQ(grants.size(), 3u);
        EXPECT_TRUE(std::holds_alternative<LocalOrigin>(grants[0].origin));
        // i = 1 pairs with remote_texts[0] (host 1) and i = 2 with remote_texts[1] (host 0). Index
        // 0 is always the local origin.
        for (std::size_t i = 1; i < 3; ++i) {
            const auto& remote = std::get<RemoteOrigin>(grants[i].origin);
            EXPECT_EQ(remote.pattern_text, remote_texts[i - 1]);
            // Every copy refers to the one compiled pattern.
            EXPECT_EQ(remote.pattern, std::get<RemoteOrigin>(first[i].origin).pattern);
        }
        for (const CommandGrant& grant : grants) {
            // Every grant, local or remote, names the windows "main" and "w-*" and no webviews,
            // and has no scope.
            ASSERT_EQ(grant.window_labels.size(), 2u);
            EXPECT_EQ(grant.window_labels[0].text(), "main");
            EXPECT_EQ(grant.window_labels[1].text(), "w-*");
            EXPECT_TRUE(grant.webview_labels.empty());
            EXPECT_FALSE(grant.scope.has_value());
        }
    }
}

TEST(CommandTable, SitePatternsCompileByComponent) {
    const auto& grants = table().allowed_commands.at("drawer");
    for (std::size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const url::UrlPattern& pattern = *std::get<RemoteOrigin>(grants[i].origin).pattern;
        EXPECT_EQ(pattern.protocol(), "https");
        EXPECT_EQ(pattern.username(), "*");
        EXPECT_EQ(pattern.password(), "*");
        EXPECT_EQ(pattern.hostname(), config::PRODUCT_HOSTS[2 - i]);
        EXPECT_EQ(pattern.port(), "");
        EXPECT_EQ(pattern.pathname(), "/*");
        EXPECT_EQ(pattern.search(), "*");
        EXPECT_EQ(pattern.hash(), "*");
    }
}

// A capability's remote patterns compile by the remote-page steps: an absent or "/" pathname
// and an empty search or hash fit anything, and a text without a scheme is refused.
TEST(CommandTable, RemotePatternsCompileAsRemotePagePatterns) {
    struct Case {
        const char* text;
        const char* pathname;
        const char* search;
        const char* hash;
    };
    // Each case starts from a fresh capability whose only remote URL is the case text, so grant
    // [1] of "drawer" is the pattern compiled from it. "/a?#" shows that an empty search and hash
    // become "*", while "/a?x#y" keeps "x" and "y".
    for (const Case& c : std::vector<Case>{
             {"https://pennon.example", "*", "*", "*"},
             {"https://pennon.example/", "*", "*", "*"},
             {"https://pennon.example/a?#", "/a", "*", "*"},
             {"https://pennon.example/a?x#y", "/a", "x", "y"},
         }) {
        SCOPED_TRACE(c.text);
        CapabilityGrant capability = application_capability();
        capability.remote_urls = {c.text};
        auto resolved = resolve_capability(build_permission_catalogue(), capability);
        ASSERT_TRUE(resolved.ok()) << resolved.error().text;
        const auto& remote =
            std::get<RemoteOrigin>(resolved->allowed_commands.at("drawer")[1].origin);
        EXPECT_EQ(remote.pattern->pathname(), c.pathname);
        EXPECT_EQ(remote.pattern->search(), c.search);
        EXPECT_EQ(remote.pattern->hash(), c.hash);
    }
    CapabilityGrant schemeless = application_capability();
    schemeless.remote_urls = {"pennon.example/*"};
    auto refused = resolve_capability(build_permission_catalogue(), schemeless);
    ASSERT_FALSE(refused.ok());
    // Resolution reports the failing text and the parser's reason in one message instead of
    // dropping the URL.
    EXPECT_EQ(refused.error().text,
              "URL pattern pennon.example/*: a pattern without a scheme needs a base URL");
}

TEST(CommandTable, ResolutionRefusesWhatItCannotHonour) {
    // Built once and shared by every case; resolve_capability only reads it.
    const PermissionCatalogue catalogue = build_permission_catalogue();
    struct Case {
        const char* what;
        CapabilityGrant capability;
        std::string error;
    };
    CapabilityGrant unknown = application_capability();
    unknown.permissions.push_back("core:window:allow-teleport");
    CapabilityGrant unknown_family = application_capability();
    unknown_family.permissions.push_back("nowhere:default");
    CapabilityGrant scoped = application_capability();
    scoped.permissions.push_back("opener:default");
    // An unknown name in a known family and an unknown family give the same text with the full
    // name. "opener:default" is refused under the name of the member `allow-default-urls`, not the
    // group's name, because the group is expanded before its scope is checked.
    const std::vector<Case> cases = {
        {"unknown permission", unknown, "unknown permission core:window:allow-teleport"},
        {"unknown family", unknown_family, "unknown permission nowhere:default"},
        {"scoped permission", scoped, "permission opener:allow-default-urls carries scope values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto resolved = resolve_capability(catalogue, c.capability);
        ASSERT_FALSE(resolved.ok());
        EXPECT_EQ(resolved.error().text, c.error);
    }
}

TEST(CommandTable, DenyPermissionsFillTheDeniedMap) {
    CapabilityGrant capability = application_capability();
    // "core:window:deny-title" becomes the key "plugin:window|title". "deny-drawer" has no family
    // prefix and names the application's own permission.
    capability.permissions.push_back("core:window:deny-title");
    capability.permissions.push_back("deny-drawer");
    auto resolved = resolve_capability(build_permission_catalogue(), capability);
    ASSERT_TRUE(resolved.ok());
    std::vector<std::string> denied;
    // Denied keys carry the same three grants as allowed ones. The expected order follows byte
    // order, since "drawer" sorts before "plugin:…".
    for (const auto& [key, grants] : resolved->denied_commands) {
        denied.push_back(key);
        EXPECT_EQ(grants.size(), 3u);
    }
    EXPECT_EQ(denied, (std::vector<std::string>{"drawer", "plugin:window|title"}));
}

}  // namespace
}  // namespace pennon::config
