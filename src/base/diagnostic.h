// Diagnostic lines on standard error, for the people who look after the program. A line that
// cannot be written is dropped; nothing depends on it.
#pragma once

#include <string_view>

namespace pennon {

// Writes `text` and a line end to standard error at once, and flushes it. Any thread.
void write_stderr_line(std::string_view text);

}  // namespace pennon
