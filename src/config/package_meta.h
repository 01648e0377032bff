#pragma once

#include <string>

#include "text/semver.h"

namespace pennon::config {

struct PackageMeta {
    std::string name;  // the display name
    text::SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;  // "pennonry"
};

}  // namespace pennon::config
