// The application handle of the unit tests. It builds no real window: it records what it is asked
// to do and fails where a test tells it to. The thread that makes it becomes the UI thread, as the
// thread that builds the real application does, and the members that the real handle allows on
// the UI thread only check that they run there.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/ui_thread.h"
#include "config/app_context.h"
#include "platform/window_shell.h"

namespace pennon::testing {

struct SilentPrintCall {
    std::string label;
    platform::SilentPrintSettings settings;
    std::function<void(platform::PrintOutcome)> on_finished;
};

class FakeApp final : public platform::AppHandle {
  public:
    explicit FakeApp(config::AppContext context = {}) : context_(std::move(context)) {
        claim_ui_thread();
    }

    const config::AppContext& context() const override { return context_; }

    Result<void> build_window(platform::WindowBuilder builder) override {
        expect_ui_thread();
        if (build_error) return fail(*build_error);
        open_windows_[builder.label] = {builder.title, builder.on_closed};
        windows.push_back(std::move(builder));
        return {};
    }
    // A window is there from its build until it is closed.
    bool has_window(const std::string& label) const override {
        expect_ui_thread();
        return open_windows_.count(label) != 0;
    }
    std::optional<std::string> window_title(const std::string& label) const override {
        expect_ui_thread();
        const auto found = open_windows_.find(label);
        if (found == open_windows_.end()) return std::nullopt;
        return found->second.title;
    }
    // An open window's closed hook runs once it is gone, as the shell runs it, with how its web
    // process ended when a test said so (`process_ends`).
    void close_window(const std::string& label) override {
        expect_ui_thread();
        closed.push_back(label);
        const auto found = open_windows_.find(label);
        if (found == open_windows_.end()) return;
        const platform::WindowClosedHook on_closed = found->second.on_closed;
        open_windows_.erase(found);
        const auto ended = process_ends.find(label);
        if (on_closed) {
            on_closed(*this, label,
                      ended == process_ends.end() ? platform::WindowEnd::Closed : ended->second);
        }
    }
    void unminimize_and_focus(const std::string& label) override {
        expect_ui_thread();
        focused.push_back(label);
    }
    void evaluate_script(const std::string& label, std::string script) override {
        expect_ui_thread();
        evaluated.emplace_back(label, std::move(script));
    }
    bool is_registered_scheme(const std::string& name) const override {
        expect_ui_thread();
        return registered_schemes.count(name) != 0;
    }
    void open_print_dialog(const std::string& label) override {
        expect_ui_thread();
        print_dialogs.push_back(label);
    }
    Result<void> print_silently(const std::string& label,
                                const platform::SilentPrintSettings& settings,
                                std::function<void(platform::PrintOutcome)> on_finished) override {
        expect_ui_thread();
        silent_prints.push_back({label, settings, std::move(on_finished)});
        if (print_error) return fail(*print_error);
        return {};
    }
    // Safe from any thread; the task waits for `run_posted`.
    void post_to_ui_thread(std::function<void()> task) override {
        std::lock_guard lock(posted_mutex_);
        posted_.push_back(std::move(task));
    }

    // The task waits for `run_delayed`, whatever the delay.
    void post_to_ui_thread_after(std::chrono::milliseconds delay,
                                 std::function<void()> task) override {
        std::lock_guard lock(posted_mutex_);
        delays.push_back(delay);
        delayed_.push_back(std::move(task));
    }

    // Runs the delayed tasks posted so far, in order, on the calling thread.
    void run_delayed() {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(posted_mutex_);
            tasks = std::exchange(delayed_, {});
        }
        for (auto& task : tasks) task();
    }

    // Runs the tasks posted so far, in order, on the calling thread.
    void run_posted() {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(posted_mutex_);
            tasks = std::exchange(posted_, {});
        }
        for (auto& task : tasks) task();
    }

    // Failures to give: the shell's error text for the next window builds and silent prints.
    std::optional<std::string> build_error;
    std::optional<std::string> print_error;
    std::set<std::string> registered_schemes;
    // Windows whose web process ended, and how.
    std::map<std::string, platform::WindowEnd> process_ends;

    // What the handle was asked to do, in order.
    std::vector<platform::WindowBuilder> windows;
    std::vector<std::string> closed;
    std::vector<std::string> focused;
    std::vector<std::pair<std::string, std::string>> evaluated;  // label, script
    std::vector<std::string> print_dialogs;
    std::vector<SilentPrintCall> silent_prints;
    std::vector<std::chrono::milliseconds> delays;  // of each delayed task posted

  private:
    config::AppContext context_;
    struct OpenWindow {
        std::string title;
        platform::WindowClosedHook on_closed;
    };
    std::map<std::string, OpenWindow> open_windows_;
    std::mutex posted_mutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> delayed_;
};

}  // namespace pennon::testing
