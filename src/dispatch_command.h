// The application's command handler: picks one of the seven page commands by its exact name and
// runs its body, which answers the call once.
#pragma once

#include "platform/window_shell.h"

namespace pennon {

// The handler gives true when the name is one of the seven commands: the call has then been
// answered, or handed to the task that will answer it. False for any other name; the reply is
// dropped unanswered. Each handler keeps the state of its application's commands (the silent
// prints waiting for a window).
platform::CommandHandler make_command_handler();

}  // namespace pennon
