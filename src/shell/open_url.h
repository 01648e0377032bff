// The `open_url` command: a URL of the product site opens in a new application window "w-N";
// every other URL goes to the system's default handler.
#pragma once

#include "platform/invoke.h"
#include "url/url.h"

namespace pennon::shell {

// Whether the loopback host 127.0.0.1 counts as the site's own (while PENNON_URL is set).
enum class LoopbackSite { Own, Foreign };

// The host, exactly, is one of the product hosts (or 127.0.0.1 when the loopback site is the
// application's own). The scheme and the port play no part; a URL without a host is never own.
bool is_own_host(const url::Url& url, LoopbackSite loopback);

void open_url(platform::CommandRequest request);

}  // namespace pennon::shell
