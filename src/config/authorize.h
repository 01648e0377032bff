// The permission check that every page command passes between the page and its handler: it
// classifies the calling page, tests the invoke key, looks the command up in the table and
// decides whether the call is dropped, refused or passed on.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/access_table.h"
#include "config/command_grant.h"
#include "url/url.h"

namespace pennon::config {

// The calling page: the shell's own content, or a remote page with its URL.
using PageOrigin = std::variant<LocalOrigin, url::Url>;

// Whether the application registered a private URL scheme of this name.
using SchemeRegistry = std::function<bool(const std::string& name)>;

struct CommandCall {
    std::string_view command;  // as the page sent it
    std::string_view key;      // the invoke key the call carries
    const url::Url& page_url;
    std::string_view webview_label;
    std::string_view window_label;
};

// The key differs from the launch key: the call gets no answer at all.
struct CallDropped {
    std::string received_key;
};
// The call's promise is rejected with `text`.
struct CallRefused {
    std::string text;
};
// The call goes on to dispatch with copies of the grants that fit, in table order; no list when
// none fits (the channel-data command).
struct CallPassed {
    std::optional<std::vector<CommandGrant>> grants;
};
using Authorization = std::variant<CallDropped, CallRefused, CallPassed>;

// Local for "<scheme>://localhost" pages of the asset scheme or a registered scheme; every other
// page, "http(s)://<scheme>.localhost" included, is remote.
PageOrigin classify_page(const url::Url& page_url, const SchemeRegistry& is_registered_scheme);

Authorization authorize_command(const AccessTable& table, std::string_view invoke_key,
                                const CommandCall& call,
                                const SchemeRegistry& is_registered_scheme);

}  // namespace pennon::config
