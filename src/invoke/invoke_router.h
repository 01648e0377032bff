// What happens to a call of the invoke channel: the page URL from the "Origin" header, the
// permission check against the application's table, then dispatch: bare names to the
// application's command handler, "plugin:" names to the shell's command families.
#pragma once

#include <string>

#include "platform/invoke.h"
#include "platform/window_shell.h"

namespace pennon::invoke {

// A call whose key is not `invoke_key` is never answered: it is held (a few at most, see
// WrongKeyCalls), and a line about it goes to standard error at most once a second, with the key
// field's name and the key received but not the launch key itself.
platform::InvokeRouter make_invoke_router(std::string invoke_key,
                                          platform::CommandHandler command_handler);

}  // namespace pennon::invoke
