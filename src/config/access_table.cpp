/*
 * Builds the permission table at start-up from the catalogue and the application's capability; a
 * failed resolution is fatal.
 */
#include "config/access_table.h"

#include <string>
#include <utility>

#include "base/fatal.h"
#include "config/command_key.h"

namespace pennon::config {

AccessTable build_access_table() {
    AccessTable table;
    table.catalogue = build_permission_catalogue();
    auto resolved = resolve_capability(table.catalogue, application_capability());
    if (!resolved) fatal("the permission table cannot be built: " + resolved.error().text);
    table.allowed_commands = std::move(resolved->allowed_commands);
    table.denied_commands = std::move(resolved->denied_commands);
    // Looked up by the application's family key; when it is present, the application's own
    // commands need grants too.
    table.has_app_family = table.catalogue.contains(std::string(app_family_key));
    return table;
}

}  // namespace pennon::config
