/*
 * Builds the fixed permission catalogue that resolve_capability walks. Each family, keyed by its
 * catalogue name, maps permission identifiers to entries that allow or deny commands by their bare
 * names. A family may also hold a default group whose members are references read inside that
 * family. Most families follow one rule: every command x_y gets "allow-x-y" and "deny-x-y", each
 * naming just that command. The core family holds only a group pointing at the other core
 * families' default groups, and the dialog and opener families build some entries by hand.
 */
#include "config/permission_catalogue.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "config/command_key.h"

namespace pennon::config {
namespace {

using Names = std::initializer_list<std::string_view>;

// Underscores become hyphens, so "list_printers" gives "list-printers"; other characters pass
// unchanged.
std::string hyphenated(std::string_view command) {
    std::string text(command);
    std::replace(text.begin(), text.end(), '_', '-');
    return text;
}

// An entry allowing exactly one command, given by its bare name; the resolver forms the "plugin:"
// key from the family later.
PermissionEntry allow(std::string identifier, std::string_view command) {
    PermissionEntry entry;
    entry.identifier = std::move(identifier);
    entry.allowed_commands.emplace_back(command);
    return entry;
}

// The denying counterpart of allow, likewise with no scope.
PermissionEntry deny(std::string identifier, std::string_view command) {
    PermissionEntry entry;
    entry.identifier = std::move(identifier);
    entry.denied_commands.emplace_back(command);
    return entry;
}

// Keyed by the entry's own identifier, which is copied before the entry is moved; a later entry
// with the same identifier replaces the earlier one.
void insert_permission(PermissionFamily& family, PermissionEntry entry) {
    std::string key = entry.identifier;
    family.permissions.insert_or_assign(std::move(key), std::move(entry));
}

// The two permissions of each command, named by the rule: "allow-x-y" and "deny-x-y" for `x_y`.
void add_rule_permissions(PermissionFamily& family, Names commands) {
    // Every allow entry is added before the deny entries: for print_html this gives
    // "allow-print-html" allowing print_html and "deny-print-html" denying it.
    for (std::string_view command : commands) {
        insert_permission(family, allow("allow-" + hyphenated(command), command));
    }
    for (std::string_view command : commands) {
        insert_permission(family, deny("deny-" + hyphenated(command), command));
    }
}

// The resolver reaches this group through the family's default_group field when a reference names
// "default"; the identifier set here is not consulted there.
PermissionGroup default_group(Names members) {
    PermissionGroup group;
    group.identifier = "default";
    group.members.assign(members.begin(), members.end());
    return group;
}

// A family whose permissions all follow the naming rule, with its default group.
PermissionFamily rule_family(Names commands, Names default_members) {
    // Members are not checked against the generated permissions here; a member naming nothing is
    // reported only when the resolver reaches it.
    PermissionFamily family;
    family.default_group = default_group(default_members);
    add_rule_permissions(family, commands);
    return family;
}

PermissionFamily app_family() {
    // The application's seven commands get allow and deny permissions but no default group, so
    // "__app__:default" names nothing. Bare references in the capability, such as "allow-drawer",
    // land here and keep the bare command name as their key.
    PermissionFamily family;
    add_rule_permissions(family, {"drawer", "list_printers", "open_url", "print_html",
                                  "print_silent", "save_file", "selftest"});
    return family;
}

PermissionFamily core_family() {
    PermissionFamily family;
    // The core family has no permissions of its own, so "core:default" resolves to this group. Its
    // members carry their family: "core:path:default" splits at the last colon into family
    // "core:path" and the name "default".
    family.default_group = default_group({
        "core:path:default",
        "core:event:default",
        "core:window:default",
        "core:webview:default",
        "core:app:default",
        "core:image:default",
        "core:resources:default",
        "core:menu:default",
        "core:tray:default",
    });
    return family;
}

PermissionFamily core_app_family() {
    // Built from the shared command name, giving "allow-shell-version", so the group member and
    // the rule permission generated below share one identifier.
    const std::string shell_version = "allow-" + hyphenated(shell_version_command);
    PermissionFamily family;
    // Each member is an allow permission of this family; for example "allow-version" reaches the
    // check as the key "plugin:app|version".
    family.default_group = default_group({
        "allow-version",
        "allow-name",
        shell_version,
        "allow-identifier",
        "allow-bundle-type",
        "allow-register-listener",
        "allow-remove-listener",
        "allow-supports-multiple-windows",
    });
    // The rule makes allow and deny permissions for all sixteen commands listed, whether or not
    // the default group names them.
    add_rule_permissions(family, {
                                     "app_hide",
                                     "app_show",
                                     "bundle_type",
                                     "default_window_icon",
                                     "exit",
                                     "fetch_data_store_identifiers",
                                     "identifier",
                                     "name",
                                     "register_listener",
                                     "remove_data_store",
                                     "remove_listener",
                                     "set_app_theme",
                                     "set_dock_visibility",
                                     shell_version_command,
                                     "supports_multiple_windows",
                                     "version",
                                 });
    return family;
}

PermissionFamily core_event_family() {
    // Every event command is in the default group, so "core:event:default" allows the keys
    // "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen" and
    // "plugin:event|unlisten".
    return rule_family({"emit", "emit_to", "listen", "unlisten"},
                       {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"});
}

PermissionFamily core_image_family() {
    // All five image commands are in the default group as well.
    return rule_family(
        {"from_bytes", "from_path", "new", "rgba", "size"},
        {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"});
}

PermissionFamily core_menu_family() {
    // The default group lists the allow permission of all 22 menu commands. Its order matters only
    // for which unresolvable member would be reported first.
    return rule_family(
        {
            "append",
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
            "text",
        },
        {
            "allow-new",
            "allow-append",
            "allow-prepend",
            "allow-insert",
            "allow-remove",
            "allow-remove-at",
            "allow-items",
            "allow-get",
            "allow-popup",
            "allow-create-default",
            "allow-set-as-app-menu",
            "allow-set-as-window-menu",
            "allow-text",
            "allow-set-text",
            "allow-is-enabled",
            "allow-set-enabled",
            "allow-set-accelerator",
            "allow-set-as-windows-menu-for-nsapp",
            "allow-set-as-help-menu-for-nsapp",
            "allow-is-checked",
            "allow-set-checked",
            "allow-set-icon",
        });
}

PermissionFamily core_path_family() {
    // All eight path commands are allowed by the default group.
    return rule_family({"basename", "dirname", "extname", "is_absolute", "join", "normalize",
                        "resolve", "resolve_directory"},
                       {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
                        "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"});
}

PermissionFamily core_resources_family() {
    // One command, close, allowed by default as "plugin:resources|close".
    return rule_family({"close"}, {"allow-close"});
}

PermissionFamily core_tray_family() {
    // All twelve tray commands are allowed by the default group.
    return rule_family(
        {
            "get_by_id",
            "new",
            "remove_by_id",
            "set_icon",
            "set_icon_as_template",
            "set_icon_with_as_template",
            "set_menu",
            "set_show_menu_on_left_click",
            "set_temp_dir_path",
            "set_title",
            "set_tooltip",
            "set_visible",
        },
        {
            "allow-new",
            "allow-get-by-id",
            "allow-remove-by-id",
            "allow-set-icon",
            "allow-set-menu",
            "allow-set-tooltip",
            "allow-set-title",
            "allow-set-visible",
            "allow-set-temp-dir-path",
            "allow-set-icon-as-template",
            "allow-set-icon-with-as-template",
            "allow-set-show-menu-on-left-click",
        });
}

PermissionFamily core_webview_family() {
    // Of the eighteen webview commands only four are in the default group; the rest have allow and
    // deny permissions that a capability would have to name, such as "core:webview:allow-print".
    return rule_family(
        {
            "clear_all_browsing_data",
            "create_webview",
            "create_webview_window",
            "get_all_webviews",
            "internal_toggle_devtools",
            "print",
            "reparent",
            "set_webview_auto_resize",
            "set_webview_background_color",
            "set_webview_focus",
            "set_webview_position",
            "set_webview_size",
            "set_webview_zoom",
            "webview_close",
            "webview_hide",
            "webview_position",
            "webview_show",
            "webview_size",
        },
        {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
         "allow-internal-toggle-devtools"});
}

PermissionFamily core_window_family() {
    // Only the 28 permissions in the default group below are reached through
    // "core:window:default". Any other window command, such as set_title, needs its permission
    // named directly, as "core:window:allow-set-title".
    return rule_family(
        {
            "activity_name",
            "available_monitors",
            "center",
            "close",
            "create",
            "current_monitor",
            "cursor_position",
            "destroy",
            "get_all_windows",
            "hide",
            "inner_position",
            "inner_size",
            "internal_toggle_maximize",
            "is_always_on_top",
            "is_closable",
            "is_decorated",
            "is_enabled",
            "is_focused",
            "is_fullscreen",
            "is_maximizable",
            "is_maximized",
            "is_minimizable",
            "is_minimized",
            "is_resizable",
            "is_visible",
            "maximize",
            "minimize",
            "monitor_from_point",
            "outer_position",
            "outer_size",
            "primary_monitor",
            "request_user_attention",
            "scale_factor",
            "scene_identifier",
            "set_always_on_bottom",
            "set_always_on_top",
            "set_background_color",
            "set_badge_count",
            "set_badge_label",
            "set_closable",
            "set_content_protected",
            "set_cursor_grab",
            "set_cursor_icon",
            "set_cursor_position",
            "set_cursor_visible",
            "set_decorations",
            "set_effects",
            "set_enabled",
            "set_focus",
            "set_focusable",
            "set_fullscreen",
            "set_fullscreen_on_monitor",
            "set_icon",
            "set_ignore_cursor_events",
            "set_max_size",
            "set_maximizable",
            "set_min_size",
            "set_minimizable",
            "set_overlay_icon",
            "set_position",
            "set_progress_bar",
            "set_resizable",
            "set_shadow",
            "set_simple_fullscreen",
            "set_size",
            "set_size_constraints",
            "set_skip_taskbar",
            "set_theme",
            "set_title",
            "set_title_bar_style",
            "set_visible_on_all_workspaces",
            "show",
            "start_dragging",
            "start_resize_dragging",
            "theme",
            "title",
            "toggle_maximize",
            "unmaximize",
            "unminimize",
        },
        {
            "allow-get-all-windows",    "allow-scale-factor",
            "allow-inner-position",     "allow-outer-position",
            "allow-inner-size",         "allow-outer-size",
            "allow-is-fullscreen",      "allow-is-minimized",
            "allow-is-maximized",       "allow-is-focused",
            "allow-is-decorated",       "allow-is-resizable",
            "allow-is-maximizable",     "allow-is-minimizable",
            "allow-is-closable",        "allow-is-visible",
            "allow-is-enabled",         "allow-title",
            "allow-current-monitor",    "allow-primary-monitor",
            "allow-monitor-from-point", "allow-available-monitors",
            "allow-cursor-position",    "allow-theme",
            "allow-is-always-on-top",   "allow-activity-name",
            "allow-scene-identifier",   "allow-internal-toggle-maximize",
        });
}

// The dialog family: "ask" and "confirm" are not commands; their permissions govern `message`.
PermissionFamily dialog_family() {
    PermissionFamily family;
    // The default group allows message, save and open.
    family.default_group = default_group({"allow-message", "allow-save", "allow-open"});
    // The ask, confirm and message entries all allow the same command, so any of them yields the
    // single key "plugin:dialog|message".
    insert_permission(family, allow("allow-ask", "message"));
    insert_permission(family, allow("allow-confirm", "message"));
    insert_permission(family, allow("allow-message", "message"));
    insert_permission(family, allow("allow-open", "open"));
    insert_permission(family, allow("allow-save", "save"));
    // Likewise, all three deny entries below deny message.
    insert_permission(family, deny("deny-ask", "message"));
    insert_permission(family, deny("deny-confirm", "message"));
    insert_permission(family, deny("deny-message", "message"));
    insert_permission(family, deny("deny-open", "open"));
    insert_permission(family, deny("deny-save", "save"));
    return family;
}

// The opener family: `allow-default-urls` names no command and carries the only scope values of
// the catalogue.
PermissionFamily opener_family() {
    PermissionFamily family;
    family.default_group =
        default_group({"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"});
    // Built by hand: its allowed scope holds four JSON objects of the form {"url": pattern}, and
    // it allows no command. The resolver refuses entries with scope values, so resolving
    // "opener:default" fails when it reaches this member.
    PermissionEntry default_urls;
    default_urls.identifier = "allow-default-urls";
    // emplace creates the empty list before the patterns are pushed into it.
    default_urls.allowed_scope.emplace();
    for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"}) {
        default_urls.allowed_scope->push_back(nlohmann::json::object({{"url", url}}));
    }
    insert_permission(family, std::move(default_urls));
    // The rule entries come after the scope entry; none shares its identifier, so nothing is
    // replaced.
    add_rule_permissions(family, {"open_path", "open_url", "reveal_item_in_dir"});
    return family;
}

}  // namespace

PermissionCatalogue build_permission_catalogue() {
    // Family keys contain colons ("core:app"), which is why the resolver splits a reference at its
    // last colon: "core:app:allow-version" reaches family "core:app". Each key is inserted once,
    // so insert_or_assign replaces nothing here. The application family sits under app_family_key,
    // where bare references are read.
    PermissionCatalogue catalogue;
    catalogue.insert_or_assign(std::string(app_family_key), app_family());
    catalogue.insert_or_assign("core", core_family());
    catalogue.insert_or_assign("core:app", core_app_family());
    catalogue.insert_or_assign("core:event", core_event_family());
    catalogue.insert_or_assign("core:image", core_image_family());
    catalogue.insert_or_assign("core:menu", core_menu_family());
    catalogue.insert_or_assign("core:path", core_path_family());
    catalogue.insert_or_assign("core:resources", core_resources_family());
    catalogue.insert_or_assign("core:tray", core_tray_family());
    catalogue.insert_or_assign("core:webview", core_webview_family());
    catalogue.insert_or_assign("core:window", core_window_family());
    catalogue.insert_or_assign("dialog", dialog_family());
    catalogue.insert_or_assign("opener", opener_family());
    return catalogue;
}

}  // namespace pennon::config
