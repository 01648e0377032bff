// One condition under which a page may call a command: the pages it admits (local content, or
// remote pages whose URL fits a pattern) and the window/webview label patterns it admits them in.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "url/glob.h"
#include "url/url_pattern.h"

namespace pennon::config {

struct LocalOrigin {
    friend bool operator==(const LocalOrigin&, const LocalOrigin&) = default;
};
struct RemoteOrigin {
    std::string pattern_text;
    std::shared_ptr<const url::UrlPattern> pattern;  // shared by every copy of the grant
};
using CallOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct CommandGrant {
    CallOrigin origin;
    std::vector<url::GlobPattern> window_labels;
    std::vector<url::GlobPattern> webview_labels;
    std::optional<std::uint64_t> scope;
};

}  // namespace pennon::config
