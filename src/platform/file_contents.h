// Writing a whole file at once, as a save does.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace pennon::platform {

// Makes the file at `path` hold exactly `bytes`, creating it when it does not exist. A regular
// file (or a link to one) is replaced whole: the bytes go to a new file in the same folder, which
// then takes the old one's place, permission bits, and owner and group as far as the process may
// set them, so a save that fails leaves the old file as it was. Any other existing entry (a device, a pipe) is opened, truncated and written in place.
// Errors read "{system message} (os error {code})", or "failed to write whole buffer" when the
// system accepts no byte.
Result<void> write_file_contents(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace pennon::platform
