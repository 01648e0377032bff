// build_app on GTK: the UI thread's toolkit, the engine's context, and the event loop.
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "base/fatal.h"
#include "base/ui_thread.h"
#include "config/app_context.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/gtk/ui_thread.h"
#include "platform/single_instance.h"
#include "platform/window_shell.h"

namespace pennon::platform {
namespace {

class GtkApp final : public App {
  public:
    GtkApp(std::unique_ptr<gtk::GtkShell> shell, std::unique_ptr<SingleInstanceGuard> guard,
           SetupHook setup)
        : shell_(std::move(shell)), guard_(std::move(guard)), setup_(std::move(setup)) {}

    [[noreturn]] void run() override {
        gtk::post_task([this] { run_setup(); });
        gtk_main();
        guard_.reset();  // releases the lock and removes the socket before the process ends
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
    std::unique_ptr<SingleInstanceGuard> guard_;  // held for the life of the application
    SetupHook setup_;
};

}  // namespace

Result<std::unique_ptr<App>> build_app(AppBuilder builder, config::AppContext context) {
    claim_ui_thread();
    if (!gtk_init_check(nullptr, nullptr))
        return fail("failed to initialise GTK: cannot open the display");

    auto shell = std::make_unique<gtk::GtkShell>(
        std::move(context), std::move(builder.invoke_router), builder.invoke_key,
        builder.invoke_origins, std::move(builder.download_handler));
    // The single-instance guard comes first, before the engine starts its processes and opens
    // the profile: a second launch ends inside the claim. A guard that cannot be set up leaves
    // this process running as the first instance.
    std::unique_ptr<SingleInstanceGuard> guard;
    if (builder.single_instance) {
        auto claimed = claim_single_instance(
            shell->context().settings.identity.identifier,
            [app = shell.get(), callback = std::move(*builder.single_instance)](
                std::vector<std::string> args, std::string cwd) {
                callback(*app, std::move(args), std::move(cwd));
            });
        if (claimed) guard = std::move(claimed).value();
    }
    if (Result<void> started = shell->start(std::move(builder.schemes)); !started) {
        return started.error();
    }
    return std::unique_ptr<App>(
        std::make_unique<GtkApp>(std::move(shell), std::move(guard), std::move(builder.setup)));
}

}  // namespace pennon::platform
