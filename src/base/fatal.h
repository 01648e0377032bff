// Fatal errors: a report on standard error (thread name, place in the source, message), then the
// process ends at once through abort(): no unwinding, no destructors, no clean-up.
#pragma once

#include <source_location>
#include <string_view>

namespace pennon {

[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace pennon
