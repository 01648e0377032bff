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
//
// A receipt whose window went because its web process failed (a crash, the system killing it)
// before its print was surely done is printed again in a new window, ahead of the waiting ones,
// up to `silent_print_attempts` times in all. Second attempts open like first ones: holding later
// receipts back for each of them in turn would stop printing for a turn per receipt whose images
// never arrive. A
// receipt whose process the shell ended for not answering is not printed again: it may be the one
// that never stops running, and would stop printing for as long again.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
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
inline constexpr int silent_print_attempts = 2;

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
        int attempt = 1;
    };
    // A receipt whose window is open, with a copy of its page for another attempt, and whether
    // the engine is done with a print of it that its web process did not take down.
    struct OpenPrint {
        Print print;
        std::string html;
        bool done = false;
    };
    bool has_room() const;
    Result<void> open_window(platform::AppHandle& app, Print print);
    // Each finished load of the window's page starts one print, from the event loop.
    void page_loaded(platform::AppHandle& app, const std::string& label, std::uint64_t job,
                     const std::string& printer, platform::PageLoadStage stage);
    // Prints the window's page on the printer with no header or footer, with backgrounds and zero
    // margins. When the print cannot start the window is closed at once.
    void print_page(platform::AppHandle& app, const std::string& label, std::uint64_t job,
                    std::string printer);
    // The engine is done with the print: the window closes.
    void print_finished(platform::AppHandle& app, const std::string& label, std::uint64_t job,
                        platform::PrintOutcome outcome);
    void window_closed(platform::AppHandle& app, const std::string& label, std::uint64_t job,
                       platform::WindowEnd end);
    // Stores the page again under a new job, first in line.
    void print_again(const std::string& label, OpenPrint open);
    // The window of `job` closed, or its turn is over: the next waiting receipts get windows.
    void end_turn(platform::AppHandle& app, std::uint64_t job);

    std::deque<Print> waiting_;
    std::map<std::uint64_t, OpenPrint> open_;  // by job
    std::set<std::uint64_t> in_turn_;          // jobs whose windows hold back the waiting ones
};

}  // namespace pennon::print
