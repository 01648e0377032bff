// The application's command handler: picks one of the seven page commands by its exact name and
// runs its body, which answers the call once.
#pragma once

#include "platform/invoke.h"

namespace pennon {

// True when the name is one of the seven commands: the call has then been answered, or handed
// to the task that will answer it. False for any other name; the reply is dropped unanswered.
bool dispatch_command(platform::CommandRequest request);

}  // namespace pennon
