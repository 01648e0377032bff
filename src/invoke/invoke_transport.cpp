/*
 * Turns a request on the invoke scheme into the call the router takes, and builds the HTTP answers
 * the channel sends back. The command comes from the URL path and the key, origin and content type
 * from headers. Every response echoes the request's Origin in Access-Control-Allow-Origin, or "*"
 * when the request had none.
 */
#include "invoke/invoke_transport.h"

#include <utility>

#include "url/percent_encoding.h"

namespace pennon::invoke {
namespace {

// Only the 26 ASCII capitals change. Every other byte, including each byte of a multi-byte UTF-8
// sequence, passes through as it is.
char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Strings of different length never match, so "Origin" and "Origin " differ.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

// With no Origin header, "*" lets any page read the response.
std::string allowed_origin(const std::optional<std::string>& origin) {
    return origin ? *origin : std::string("*");
}

}  // namespace

std::string invoke_command_from_url(std::string_view url) {
    std::string_view rest = url;
    if (const auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
        rest.remove_prefix(scheme_end + 3);
        const auto path_start = rest.find('/');
        rest = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
    }
    // Query and fragment are cut before decoding, so an encoded "%3F" stays part of the command.
    if (const auto end = rest.find_first_of("?#"); end != std::string_view::npos) {
        rest = rest.substr(0, end);
    }
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return url::percent_decode(rest);
}

std::optional<std::string> find_header(const platform::SchemeRequest& request,
                                       std::string_view name) {
    // With repeated headers, the first one in request order wins.
    for (const auto& [header, value] : request.headers) {
        if (equal_ignoring_ascii_case(header, name)) return value;
    }
    return std::nullopt;
}

platform::InvokeCall invoke_call_from_request(platform::SchemeRequest request) {
    platform::InvokeCall call;
    call.command = invoke_command_from_url(request.url);
    // A request without the key header gets the empty key, which the router compares like any
    // other key.
    call.key = find_header(request, platform::invoke_key_header).value_or("");
    call.origin_header = find_header(request, "Origin");
    call.content_type = find_header(request, "Content-Type").value_or("");
    call.body = std::move(request.body);
    // Copied before webview_label is moved on the next line. In the other order, window_label
    // would receive a moved-from string.
    call.window_label = request.webview_label;
    call.webview_label = std::move(request.webview_label);
    return call;
}

platform::SchemeResponse invoke_preflight_response(const std::optional<std::string>& origin) {
    platform::SchemeResponse response;
    response.status = 204;
    response.headers = {
        {"Access-Control-Allow-Origin", allowed_origin(origin)},
        {"Access-Control-Allow-Methods", "POST, OPTIONS"},
        {"Access-Control-Allow-Headers",
         std::string(platform::invoke_key_header) + ", Content-Type"},
    };
    return response;
}

platform::SchemeResponse invoke_method_refused(const std::optional<std::string>& origin) {
    platform::SchemeResponse response;
    response.status = 405;
    response.headers = {
        {"Content-Type", "text/plain; charset=utf-8"},
        {"Access-Control-Allow-Origin", allowed_origin(origin)},
        {"Allow", "POST, OPTIONS"},
    };
    response.body = "only POST and OPTIONS are allowed";
    return response;
}

platform::SchemeResponse invoke_answer_response(platform::InvokeAnswer answer,
                                                const std::optional<std::string>& origin) {
    platform::SchemeResponse response;
    response.status = answer.status;
    response.headers = {
        {"Content-Type", std::move(answer.content_type)},
        {"Access-Control-Allow-Origin", allowed_origin(origin)},
    };
    response.body = std::move(answer.body);
    return response;
}

}  // namespace pennon::invoke
