#include "lib.h"

#include <pthread.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/fatal.h"
#include "bridge/save_file.h"
#include "config/app_context.h"
#include "config/asset_scheme.h"
#include "config/product_site.h"
#include "dispatch_command.h"
#include "invoke/invoke_router.h"
#include "platform/os_error.h"
#include "platform/random.h"
#include "platform/window_shell.h"
#include "print/print_job_scheme.h"
#include "shell/app_window.h"
#include "shell/asset_scheme.h"
#include "shell/second_instance.h"
#include "text/z85.h"

namespace pennon {

namespace {

constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;

// IPC_KEY: 16 bytes of the system's generator as 20 characters of Z85.
std::string draw_invoke_key() {
    std::array<std::uint8_t, 16> bytes{};
    platform::fill_random(bytes);
    Result<std::string> key = text::z85_encode(bytes);
    if (!key) fatal("cannot encode the invoke key: " + key.error().text);
    return std::move(key).value();
}

struct ContextJob {
    config::AssetTable assets;
    std::optional<config::AppContext> context;
};

void* build_context(void* data) {
    pthread_setname_np(pthread_self(), "app-context");
    auto* job = static_cast<ContextJob*>(data);
    try {
        job->context.emplace(config::build_app_context(std::move(job->assets)));
    } catch (const std::exception& error) {
        fatal(std::string("the application context failed during creation: ") + error.what());
    }
    return nullptr;
}

// Builds the AppContext on a thread of its own with an 8 MiB stack and waits for it.
config::AppContext build_context_on_thread(config::AssetTable assets) {
    ContextJob job{std::move(assets), std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int error = pthread_attr_setstacksize(&attributes, context_thread_stack);
    pthread_t thread{};
    if (error == 0) error = pthread_create(&thread, &attributes, build_context, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        fatal("unable to create thread with 8MiB stack: " + platform::os_error_text(error));
    }
    pthread_join(thread, nullptr);
    return std::move(*job.context);
}

}  // namespace

void run() {
    // 1. IPC_KEY.
    std::string invoke_key = draw_invoke_key();
    // 2. The application builder with the window shell's defaults and the key.
    platform::AppBuilder builder;
    builder.invoke_key = std::move(invoke_key);
    // 3-5. The components: single-instance guard, native dialog, system opener.
    builder.single_instance = shell::on_second_instance;
    builder.native_dialog = true;
    builder.system_opener = true;
    // 6-8. The private schemes, the command handler and the setup hook.
    builder.schemes.emplace_back(print::print_job_scheme, print::serve_print_job);
    builder.schemes.emplace_back(std::string(config::asset_scheme), shell::serve_asset);
    builder.command_handler = make_command_handler();
    builder.download_handler = bridge::save_download;
    builder.setup = shell::setup_app;
    // Only the product site over https, and the program's own page, ever hold the key.
    for (std::string_view host : config::PRODUCT_HOSTS) {
        builder.invoke_origins.push_back("https://" + std::string(host));
    }
    builder.invoke_origins.push_back(std::string(config::asset_scheme) + "://localhost");

    // 9. The AppContext, built on the context thread.
    config::AppContext context = build_context_on_thread(config::embedded_asset_table());

    // 10. The application, its invoke channel routed to the command handler set above.
    builder.invoke_router = invoke::make_invoke_router(builder.invoke_key, builder.command_handler);
    Result<std::unique_ptr<platform::App>> app =
        platform::build_app(std::move(builder), std::move(context));
    if (!app) fatal("error while running Pennonry: " + app.error().text);

    // 11. The event loop; it never returns.
    app.value()->run();
    std::abort();  // not reached: the compiler does not carry [[noreturn]] through virtual calls
}

}  // namespace pennon
