// The permission table: the catalogue and the command table resolved from the application's
// capability. Built once at start-up; read-only afterwards.
#pragma once

#include "config/capability.h"
#include "config/permission_catalogue.h"

namespace pennon::config {

struct AccessTable {
    PermissionCatalogue catalogue;
    CommandGrants allowed_commands;  // command key -> grants, keys in byte order
    CommandGrants denied_commands;
    // True when the catalogue holds the application's own family: then the application's own
    // commands need a grant like every other command, local pages included.
    bool has_app_family = false;
};

// Builds the catalogue, resolves the application's capability through it and assembles the
// table. Every built-in pattern compiles; a failure is a fatal error.
AccessTable build_access_table();

}  // namespace pennon::config
