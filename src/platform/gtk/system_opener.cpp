#include "platform/system_opener.h"

#include <gio/gio.h>

namespace pennon::platform {

void open_with_default_handler(const std::string& url) {
    // No callback: the outcome is dropped, and nothing waits for the handler program.
    g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace pennon::platform
