/*
 * Runs the open_url command. It reads and parses the "url" argument, then chooses where the URL
 * goes. A URL on the site's own host that is not external opens in a new secondary window; any
 * other URL goes to open_externally. Each parse or build failure rejects the call with its text,
 * and both other paths resolve with null.
 */
#include "shell/open_url.h"

#include <string>
#include <string_view>

#include "base/next_id.h"
#include "config/product_site.h"
#include "invoke/command_args.h"
#include "platform/environment.h"
#include "shell/app_window.h"
#include "shell/navigation.h"

namespace pennon::shell {

bool is_own_host(const url::Url& url, LoopbackSite loopback) {
    const auto host = url.host();
    if (!host) return false;
    for (const std::string_view product_host : config::PRODUCT_HOSTS) {
        if (*host == product_host) return true;
    }
    return loopback == LoopbackSite::Own && *host == "127.0.0.1";
}

void open_url(platform::CommandRequest request) {
    auto text = invoke::read_string_arg(request, "open_url", "url");
    if (!text) return request.reply.reject(text.error().text);
    auto url = url::Url::parse(*text);
    if (!url) return request.reply.reject(url.error().text);

    // Loopback counts as own whenever PENNON_URL is set, whatever its value.
    const auto loopback =
        platform::read_env("PENNON_URL") ? LoopbackSite::Own : LoopbackSite::Foreign;
    if (is_own_host(*url, loopback) && !is_external(*url)) {
        const std::string label = "w-" + std::to_string(take_next_id());
        auto built = create_app_window(*request.app, label, *url, WindowRole::Secondary);
        if (!built) return request.reply.reject(built.error().text);
        return request.reply.resolve(nullptr);
    }
    // A file-like scheme is silently dropped by open_externally, yet the call still resolves.
    open_externally(*url);
    request.reply.resolve(nullptr);
}

}  // namespace pennon::shell
