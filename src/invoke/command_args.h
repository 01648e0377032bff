// Reading a command's named string arguments. On failure the error text is the whole rejection:
// "invalid args `{key}` for command `{command}`: {detail}".
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/invoke.h"

namespace pennon::invoke {

Result<std::string> read_string_arg(const platform::CommandRequest& request,
                                    std::string_view command, std::string_view key);

}  // namespace pennon::invoke
