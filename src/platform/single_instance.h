// One instance per user session. The first instance holds an exclusive lock and listens on a
// Unix-domain socket in the user's runtime folder; a second launch sends its working directory and
// arguments there and exits with code 0.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pennon::platform {

// Receives a second launch's arguments and working directory on the UI thread.
using SecondLaunchHandler = std::function<void(std::vector<std::string> args, std::string cwd)>;

// Held by the first instance: releases the lock and removes the socket when destroyed.
class SingleInstanceGuard {
public:
    virtual ~SingleInstanceGuard() = default;
};

// Called while the application is built, on the UI thread, after the GLib main context exists and
// before any window. In a second launch it hands over and ends the process with exit code 0.
Result<std::unique_ptr<SingleInstanceGuard>> claim_single_instance(std::string_view identifier,
                                                                   SecondLaunchHandler handler);

}  // namespace pennon::platform
