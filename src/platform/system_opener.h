// Hands a URL to the user's default handler for its scheme, without waiting and without reporting.
#pragma once

#include <string>

namespace pennon::platform {

void open_with_default_handler(const std::string& url);

}  // namespace pennon::platform
