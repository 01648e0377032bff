// The native dialog component's save dialog: no title of ours, no filter, no owner window.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace pennon::platform {

class AppHandle;

// Called on a worker thread; shows the dialog on the UI thread (which stays free while it is open)
// and waits for the answer. Nothing when the user cancels or the dialog cannot be shown. The answer
// is the chosen entry's URI.
std::optional<std::string> ask_save_path(AppHandle& app, const std::string& suggested_name,
                                         const std::optional<std::string>& start_folder);

// The local file-system path that a chosen entry's URI names; "URL is not a valid path" when it
// names none (another scheme, a remote host).
Result<std::string> local_path_of(const std::string& uri);

// The user's Downloads folder, when it can be found.
std::optional<std::string> downloads_folder();

}  // namespace pennon::platform
