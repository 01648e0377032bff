// Semantic versions: three dot-separated decimal numbers, an optional pre-release after "-" and
// optional build metadata after "+".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pennon::text {

struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::string pre_release;
    std::string build;

    friend bool operator==(const SemVer&, const SemVer&) = default;
};

Result<SemVer> parse_semver(std::string_view text);

}  // namespace pennon::text
