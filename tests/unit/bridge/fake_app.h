// An application handle that records the windows it is asked to build and builds none.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/app_context.h"
#include "platform/window_shell.h"

namespace pennon::testing {

// Each build_window call is stored in built, unless build_error is set, in which case it fails
// with that text and stores nothing; evaluate_script calls are stored in evaluated as label and
// script pairs. The other calls report no window, no title and no registered scheme, do nothing,
// or fail silent printing with a fixed text.
class FakeApp : public platform::AppHandle {
  public:
    std::vector<platform::WindowBuilder> built;
    std::optional<std::string> build_error;  // the shell's error text for the next builds

    const config::AppContext& context() const override { return context_; }
    Result<void> build_window(platform::WindowBuilder builder) override {
        // build_error stays set until cleared, so every later build fails as well.
        if (build_error) return fail(*build_error);
        built.push_back(std::move(builder));
        return {};
    }
    bool has_window(const std::string&) const override { return false; }
    std::optional<std::string> window_title(const std::string&) const override {
        return std::nullopt;
    }
    void close_window(const std::string&) override {}
    void unminimize_and_focus(const std::string&) override {}
    void evaluate_script(const std::string& label, std::string script) override {
        evaluated.emplace_back(label, std::move(script));
    }
    bool is_registered_scheme(const std::string&) const override { return false; }
    void open_print_dialog(const std::string&) override {}
    Result<void> print_silently(const std::string&, const platform::SilentPrintSettings&,
                                std::function<void()>) override {
        return fail("no printing here");
    }
    // Posted functions are dropped without running, so work handed to the UI thread through this
    // handle never happens under the fake.
    void post_to_ui_thread(std::function<void()>) override {}

    std::vector<std::pair<std::string, std::string>> evaluated;

  private:
    // A default-constructed context is returned to every caller of context().
    config::AppContext context_{};
};

}  // namespace pennon::testing
