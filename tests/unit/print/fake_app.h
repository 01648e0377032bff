// A recording application handle and helpers to call page commands, for the print tests.
#pragma once

#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/invoke.h"
#include "platform/window_shell.h"

namespace pennon::print::testing {

// One recorded call to print_silently; on_finished is kept so a test can run it later, as the
// engine would when the print is done.
struct SilentPrintCall {
    std::string label;
    platform::SilentPrintSettings settings;
    std::function<void()> on_finished;
};

// Application handle that records windows, closes, dialogs and prints instead of performing them;
// tests read the public vectors directly, and setting build_error or print_error makes the
// matching call fail with that text.
class FakeApp final : public platform::AppHandle {
  public:
    // The print tests need no configuration, so any call here aborts the process.
    const config::AppContext& context() const override { std::abort(); }

    Result<void> build_window(platform::WindowBuilder builder) override {
        if (build_error) {
            return fail(*build_error);
        }
        // The whole builder is kept so a test can read its label, URL and options and fire its
        // on_page_load hook by hand.
        windows.push_back(std::move(builder));
        return {};
    }
    // Only built windows are searched, and close_window removes nothing, so a closed label is
    // still found here.
    bool has_window(const std::string& label) const override {
        for (const auto& window : windows) {
            if (window.label == label) {
                return true;
            }
        }
        return false;
    }
    std::optional<std::string> window_title(const std::string&) const override { return {}; }
    void close_window(const std::string& label) override { closed.push_back(label); }
    void unminimize_and_focus(const std::string&) override {}
    void evaluate_script(const std::string&, std::string) override {}
    bool is_registered_scheme(const std::string&) const override { return false; }
    void open_print_dialog(const std::string& label) override { print_dialogs.push_back(label); }
    Result<void> print_silently(const std::string& label,
                                const platform::SilentPrintSettings& settings,
                                std::function<void()> on_finished) override {
        // The call is recorded before print_error is checked, so a print that fails to start still
        // appears in silent_prints.
        silent_prints.push_back({label, settings, std::move(on_finished)});
        if (print_error) {
            return fail(*print_error);
        }
        return {};
    }
    // Tasks are held, not run, so a test can check the state before the event loop would turn and
    // then call run_posted.
    void post_to_ui_thread(std::function<void()> task) override {
        posted.push_back(std::move(task));
    }

    // Runs the tasks posted so far, in order.
    void run_posted() {
        // Swapping the list out first means tasks posted by a running task wait for the next
        // run_posted instead of growing the list being walked.
        auto tasks = std::exchange(posted, {});
        for (auto& task : tasks) {
            task();
        }
    }

    std::optional<std::string> build_error;
    std::optional<std::string> print_error;
    std::vector<platform::WindowBuilder> windows;
    std::vector<std::string> closed;
    std::vector<std::string> print_dialogs;
    std::vector<SilentPrintCall> silent_prints;
    std::vector<std::function<void()>> posted;
};

// The one answer a command gave: resolved with a value, or rejected with a text.
struct Answer {
    bool resolved = false;
    nlohmann::json value;  // the resolved value, or the rejection text as a JSON string

    static Answer resolve(nlohmann::json value) { return {true, std::move(value)}; }
    static Answer reject(std::string text) { return {false, std::move(text)}; }
    // Defaulted equality compares both fields, so a rejection and a resolution carrying the same
    // JSON differ.
    friend bool operator==(const Answer&, const Answer&) = default;
};

// gtest finds PrintTo by argument-dependent lookup and uses it to show an Answer in failure
// messages.
inline void PrintTo(const Answer& answer, std::ostream* out) {
    *out << (answer.resolved ? "resolved " : "rejected ") << answer.value.dump();
}

// Calls `command` with a request carrying `args`, and gives the answers it sent.
template <typename Command>
std::vector<Answer> call(Command&& command, platform::AppHandle* app, platform::CommandArgs args,
                         std::string name = "test") {
    // The answers sit behind a shared_ptr so the reply's callback still has somewhere to write if
    // the command keeps the reply past this call; only what arrived before the return is copied
    // out.
    auto answers = std::make_shared<std::vector<Answer>>();
    platform::CommandReply reply([answers](platform::InvokeAnswer answer) {
        // With no callback and exceptions turned off, a body that is not JSON becomes a discarded
        // value instead of throwing; status 200 counts as resolved and any other status as
        // rejected.
        auto body = nlohmann::json::parse(answer.body, nullptr, false);
        answers->push_back({answer.status == 200, std::move(body)});
    });
    // The request always names "main" as its window, and the last field is left value-initialised.
    command(platform::CommandRequest{
        std::move(name), std::move(args), app, "main", std::move(reply), {}});
    return *answers;
}

}  // namespace pennon::print::testing
