// The application's one capability, and its resolution through the permission catalogue into the
// command table: for each command key that its permissions allow, the grants under which a page
// may call it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/command_grant.h"
#include "config/permission_catalogue.h"

namespace pennon::config {

enum class LocalPages { Allowed, Refused };

struct CapabilityGrant {
    std::vector<std::string> window_labels;   // glob patterns
    std::vector<std::string> webview_labels;  // glob patterns
    LocalPages local_pages = LocalPages::Refused;
    std::vector<std::string> remote_urls;  // URL Pattern constructor strings
    // Permission or group references. A reference without ":" names one of the application's
    // own permissions; "family:name" names a permission or group of that family.
    std::vector<std::string> permissions;
};

// Pages of the shell's own content and of the product site over https on either host, in "main"
// or a "w-" window, with the core default groups and the application's seven commands.
CapabilityGrant application_capability();

using CommandGrants = std::map<std::string, std::vector<CommandGrant>>;

struct CommandTable {
    CommandGrants allowed_commands;
    CommandGrants denied_commands;
};

// Fails when a pattern does not compile, a reference names nothing, or a reached permission
// carries scope values (the table has no scopes).
Result<CommandTable> resolve_capability(const PermissionCatalogue& catalogue,
                                        const CapabilityGrant& capability);

}  // namespace pennon::config
