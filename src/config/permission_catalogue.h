// The permission catalogue: every permission by which a page command can be granted or denied,
// grouped into command families. Built once at start-up; nothing reads it at run time except the
// resolution of the application's capability into the command table.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace pennon::config {

// One permission: the commands it allows and denies. For a command `x` the permissions are named
// "allow-" and "deny-" followed by `x` with every "_" written as "-".
struct PermissionEntry {
    std::string identifier;
    std::optional<std::string> description;
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    std::optional<std::vector<nlohmann::json>> allowed_scope;
    std::optional<std::vector<nlohmann::json>> denied_scope;
    std::optional<std::vector<std::uint8_t>> target_platforms;
    std::optional<std::uint64_t> version;  // never 0 when present
};

// A permission set. A member without ":" names a permission or group of the same family; one
// with ":" names the family before its last ":" and the permission or group after it.
struct PermissionGroup {
    std::string identifier;
    std::string description;
    std::vector<std::string> members;
};

struct PermissionFamily {
    std::optional<PermissionGroup> default_group;  // identifier "default"
    std::optional<nlohmann::json> global_scope_schema;
    std::map<std::string, PermissionEntry> permissions;
    std::map<std::string, PermissionGroup> named_groups;
};

// Family key -> family. The application's own family stands under `app_family_key`.
using PermissionCatalogue = std::map<std::string, PermissionFamily>;

PermissionCatalogue build_permission_catalogue();

}  // namespace pennon::config
