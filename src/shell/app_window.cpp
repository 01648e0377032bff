/*
 * Builds every application window through one builder, so each gets the same title, user agent,
 * bridge script, invoke channel and navigation guard. The role only changes the size, the centring
 * and whether the selftest load hook is attached. setup_app picks the start URL and opens "main"
 * through the same routine.
 */
#include "shell/app_window.h"

#include <utility>

#include "base/fatal.h"
#include "bridge/bridge_script.h"
#include "bridge/selftest.h"
#include "config/product_site.h"
#include "platform/environment.h"
#include "shell/navigation.h"
#include "shell/user_agent.h"

namespace pennon::shell {

namespace {
constexpr const char* window_title = "Quillary";
}

Result<void> create_app_window(platform::AppHandle& app, const std::string& label,
                               const url::Url& url, WindowRole role) {
    platform::WindowBuilder builder;
    builder.label = label;
    builder.url = url.href();
    builder.title = window_title;
    builder.user_agent = make_user_agent();
    builder.init_scripts.emplace_back(bridge::bridge_script());
    builder.invoke_channel = platform::InvokeChannel::Enabled;
    builder.on_navigation = navigation_guard;
    // When a window's web process ends, the page is reloaded in the same window rather than the
    // window going away.
    builder.on_web_process_end = platform::WebProcessEnd::ReloadPage;
    // The selftest hook goes on the main window only, and only while PENNON_SELFTEST is present in
    // the environment.
    if (role == WindowRole::Main && platform::read_env("PENNON_SELFTEST")) {
        builder.on_page_load = bridge::selftest_on_page_load;
    }
    // Only the main window gets a minimum size and is centred; secondary windows get a smaller
    // first size and nothing else.
    if (role == WindowRole::Main) {
        builder.inner_size = platform::LogicalSize{1280, 820};
        builder.min_inner_size = platform::LogicalSize{900, 600};
        builder.centred = true;
    } else {
        builder.inner_size = platform::LogicalSize{1100, 760};
    }
    return app.build_window(std::move(builder));
}

Result<void> setup_app(platform::AppHandle& app) {
    const std::string start =
        platform::read_env("PENNON_URL").value_or(std::string(config::DEFAULT_START_URL));
    Result<url::Url> parsed = url::Url::parse(start);
    // An unreadable start URL ends the program here, so the only error setup_app returns is one
    // from building the window.
    if (!parsed) fatal("invalid start URL: " + parsed.error().text);
    return create_app_window(app, "main", parsed.value(), WindowRole::Main);
}

}  // namespace pennon::shell
