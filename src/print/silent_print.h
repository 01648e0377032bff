// Printing without a dialog: the "print_silent" command and its offscreen "sprint-N" windows, each
// of which prints its page once loaded and closes itself when the print is done or cannot start.
//
// A burst of receipts does not open a window per receipt at once: every open print page holds
// memory in the print process and a connection to the print scheduler, and a few hundred of them
// exhaust both. At most `silent_print_windows_at_once` windows are open at a time; the other
// receipts wait, stored, in the order of their calls, and every call is answered at once all the
// same. A window still open `silent_print_window_turn` after it opened (a receipt whose images
// never arrive) no longer holds back the receipts behind it: it stays open and prints when it can,
// and only `silent_print_windows_at_most` windows are ever open, whatever their turns.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "base/result.h"
#include "platform/invoke.h"
#include "platform/window_shell.h"

namespace pennon::print {

inline constexpr std::size_t silent_print_windows_at_once = 8;
inline constexpr std::size_t silent_print_windows_at_most = 32;
inline constexpr std::chrono::milliseconds silent_print_window_turn{10'000};

// The silent prints of one application. UI thread only, like the commands and hooks that call it.
class SilentPrints : public std::enable_shared_from_this<SilentPrints> {
  public:
    // Its windows' hooks share it, so it is always held by a shared pointer.
    static std::shared_ptr<SilentPrints> create() {
        return std::shared_ptr<SilentPrints>(new SilentPrints());
    }

    // Page command "print_silent" (arguments "html", "printer"): stores the page, opens a
    // "sprint-N" window on it or queues it behind the open ones, and answers "silent". An empty
    // printer name means the default printer. A window that cannot be opened at once rejects the
    // call with the shell's text.
    void print_silent(platform::CommandRequest request);

  private:
    SilentPrints() = default;

    struct Print {
        std::uint64_t job = 0;
        std::string url;
        std::string printer;
    };
    bool has_room() const;
    Result<void> open_window(platform::AppHandle& app, const Print& print);
    // The window of `job` closed, or its turn is over: the next waiting receipts get windows.
    void end_turn(platform::AppHandle& app, std::uint64_t job);

    std::deque<Print> waiting_;
    std::set<std::uint64_t> open_;     // jobs whose windows are open
    std::set<std::uint64_t> in_turn_;  // those of them that hold back the waiting ones
};

// One print of a silent print window's page: the window and a copy of its printer name.
struct SilentPrintRequest {
    std::string label;
    std::string printer;
};

// Page-load hook of a "sprint-N" window holding its printer name: each finished load starts one
// print on the UI thread.
void silent_print_on_load(platform::AppHandle& app, const std::string& printer,
                          const std::string& label, platform::PageLoadStage stage);

// Prints the window's page on the request's printer with no header or footer, with backgrounds
// and zero margins. When the print cannot start the window is closed at once.
void print_silently(platform::AppHandle& app, SilentPrintRequest request);

// The engine is done with the print, whatever its outcome: the window closes.
void on_print_completed(platform::AppHandle& app, const std::string& label);

}  // namespace pennon::print
