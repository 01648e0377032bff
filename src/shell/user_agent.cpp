#include "shell/user_agent.h"

namespace pennon::shell {

namespace {
constexpr std::string_view user_agent_template =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0 PennonDesk-windows/";
}

// Appends the program version to the fixed template, so the version is the last token, right after
// the shell's marker.
std::string make_user_agent() {
    std::string user_agent(user_agent_template);
    user_agent += APP_VERSION;
    return user_agent;
}

}  // namespace pennon::shell
