// The HTTP side of the invoke channel, independent of the engine: which command a request names,
// the call it becomes, and the answers (CORS preflight, command answer) it gets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/invoke.h"
#include "platform/window_shell.h"

namespace pennon::invoke {

// The command a channel URL names: its path, percent-decoded, without the leading "/"
// ("pennon-ipc://localhost/plugin%3Awindow%7Ctitle" names "plugin:window|title").
std::string invoke_command_from_url(std::string_view url);

// The request's header of this name, compared without regard to ASCII case.
std::optional<std::string> find_header(const platform::SchemeRequest& request,
                                       std::string_view name);

// A POST on the channel as the router takes it; the window label is the webview's own.
platform::InvokeCall invoke_call_from_request(platform::SchemeRequest request);

// The answer to a CORS preflight (OPTIONS): 204, allowing POST with the key header and a
// content type, for the requesting origin (or any origin when the request has none).
platform::SchemeResponse invoke_preflight_response(const std::optional<std::string>& origin);

// A method other than POST and OPTIONS.
platform::SchemeResponse invoke_method_refused(const std::optional<std::string>& origin);

// The router's answer as an HTTP response readable by the requesting origin.
platform::SchemeResponse invoke_answer_response(platform::InvokeAnswer answer,
                                                const std::optional<std::string>& origin);

}  // namespace pennon::invoke
