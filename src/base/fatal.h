// Fatal errors: a report on standard error (thread name, place in the source, message), then the
// process ends at once through abort(): no unwinding, no destructors, no clean-up.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace pennon {

// The place in the source where a fatal error was raised: std::source_location where the standard
// library has it, otherwise the same compiler built-ins (clang 14 with libstdc++ 12, the fuzzing
// build).
#if defined(__cpp_lib_source_location)
using SourcePlace = std::source_location;
#else
class SourcePlace {
  public:
    static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                         unsigned line = __builtin_LINE(),
                                         unsigned column = __builtin_COLUMN()) noexcept {
        return SourcePlace(file, line, column);
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }
    constexpr unsigned column() const noexcept { return column_; }

  private:
    constexpr SourcePlace(const char* file, unsigned line, unsigned column) noexcept
        : file_(file), line_(line), column_(column) {}
    const char* file_;
    unsigned line_;
    unsigned column_;
};
#endif

[[noreturn]] void fatal(std::string_view message, SourcePlace where = SourcePlace::current());

// Runs program code inside a callback from C code (GLib, GTK, CUPS). An exception is a fault of the
// program: it ends the process as a fatal error instead of unwinding into C code.
template <typename F>
void run_guarded(const char* where, F&& body) noexcept {
    try {
        body();
    } catch (const std::exception& error) {
        fatal(std::string("uncaught exception in ") + where + ": " + error.what());
    } catch (...) {
        fatal(std::string("uncaught exception in ") + where);
    }
}

}  // namespace pennon
