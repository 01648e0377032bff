// The `save_file` command: the page sends content as base64 text (`b64`) and a proposed file name
// (`name`); the user picks the place in the save dialog and the bytes are written there. The
// answer is the chosen file's name, or "" when the user cancels.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/invoke.h"
#include "platform/window_shell.h"

namespace pennon::bridge {

// The whole task: runs on a worker thread, blocks there while the dialog is open, and answers the
// request exactly once.
void save_file(platform::CommandRequest request);

// Asks where to save, given the suggested name: the chosen entry's URI, or nothing when cancelled.
using SaveLocationPrompt = std::function<std::optional<std::string>(const std::string& suggested)>;
// The same task with the dialog step given, so that it can be exercised without a display.
void save_file(platform::CommandRequest request, const SaveLocationPrompt& prompt);

// The download handler of the application: a download that a window let through is saved as
// `save_file` saves, in the same dialog (the Downloads folder, the cleaned suggested name) and with
// the same write. It runs on a worker; what fails is reported on standard error, since no page
// waits for an answer.
void save_download(platform::AppHandle& app, std::vector<std::uint8_t> bytes,
                   std::string suggested_name);

}  // namespace pennon::bridge
