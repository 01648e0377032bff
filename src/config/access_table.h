// The permission table. (Filled in by the permissions work.)
#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/command_grant.h"

namespace pennon::config {

struct AccessTable {
    std::map<std::string, std::vector<CommandGrant>> allowed_commands;
    std::map<std::string, std::vector<CommandGrant>> denied_commands;
    bool has_app_family = false;
};

}  // namespace pennon::config
