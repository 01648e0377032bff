// build_app on GTK: the UI thread's toolkit, the engine's context, and the event loop.
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "base/fatal.h"
#include "config/app_context.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/gtk/ui_thread.h"
#include "platform/window_shell.h"

namespace pennon::platform {
namespace {

class GtkApp final : public App {
  public:
    GtkApp(std::unique_ptr<gtk::GtkShell> shell, SetupHook setup)
        : shell_(std::move(shell)), setup_(std::move(setup)) {}

    [[noreturn]] void run() override {
        gtk::post_task([this] { run_setup(); });
        gtk_main();
        std::exit(0);
    }

  private:
    void run_setup() {
        if (!setup_) return;
        const SetupHook setup = std::exchange(setup_, nullptr);
        Result<void> result = setup(*shell_);
        if (!result) {
            fatal("Failed to setup app: error encountered during setup hook: " +
                  result.error().text);
        }
    }

    std::unique_ptr<gtk::GtkShell> shell_;
    SetupHook setup_;
};

}  // namespace

Result<std::unique_ptr<App>> build_app(AppBuilder builder, config::AppContext context) {
    gtk::claim_ui_thread();
    if (!gtk_init_check(nullptr, nullptr))
        return fail("failed to initialise GTK: cannot open the display");

    auto shell = std::make_unique<gtk::GtkShell>(
        std::move(context), std::move(builder.invoke_router), std::move(builder.invoke_key));
    if (Result<void> started = shell->start(std::move(builder.schemes)); !started) {
        return started.error();
    }
    return std::unique_ptr<App>(
        std::make_unique<GtkApp>(std::move(shell), std::move(builder.setup)));
}

}  // namespace pennon::platform
