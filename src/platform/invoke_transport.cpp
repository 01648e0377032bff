/*
 * Turns a raw scheme request into an InvokeCall and builds the invoke channel's HTTP responses.
 * The command name is the URL path, percent-decoded, and the key, Origin and Content-Type are
 * found among headers matched without ASCII case. Every response echoes the Origin header as
 * Access-Control-Allow-Origin, or "*" when none was sent. A preflight gets 204 with no body, a
 * refused method gets 405, and an answer keeps its status and body.
 */
#include "platform/invoke_transport.h"

#include <utility>

namespace pennon::platform {
namespace {

// Returns the digit's value from 0 to 15, or -1 for anything else, which percent_decode then
// treats as no escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only ASCII letters are folded, byte by byte, so header names match without case while every
// other byte must be equal.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

// With no Origin header, the answer allows any origin.
std::string allowed_origin(const std::optional<std::string>& origin) {
    return origin ? *origin : std::string("*");
}

}  // namespace

// URL Standard, "percent-decode" a byte sequence:
// 1. For each byte: if it is not "%", append it.
// 2. Otherwise, if the next two bytes are not both ASCII hex digits, append "%".
// 3. Otherwise append the byte those two digits encode and skip them.
std::string percent_decode(std::string_view input) {
    std::string output;
    output.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // The i + 2 < size test makes sure both digits exist, so a "%" in either of the last two
        // places is copied as is: "a%4" stays "a%4".
        if (input[i] == '%' && i + 2 < input.size()) {
            const int high = hex_value(input[i + 1]);
            const int low = hex_value(input[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%2F" gives high 2 and low 15, which is byte 47, '/'; decoded bytes are not
                // checked for UTF-8.
                output.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        output.push_back(input[i]);
    }
    return output;
}

std::string invoke_command_from_url(std::string_view url) {
    std::string_view rest = url;
    // Without "://", the whole input counts as the path. With it, the authority is dropped, and a
    // URL with no path after it gives an empty command.
    if (const auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
        rest.remove_prefix(scheme_end + 3);
        const auto path_start = rest.find('/');
        rest = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
    }
    if (const auto end = rest.find_first_of("?#"); end != std::string_view::npos) {
        rest = rest.substr(0, end);
    }
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return percent_decode(rest);
}

std::optional<std::string> find_header(const SchemeRequest& request, std::string_view name) {
    for (const auto& [header, value] : request.headers) {
        if (equal_ignoring_ascii_case(header, name)) return value;
    }
    return std::nullopt;
}

InvokeCall invoke_call_from_request(SchemeRequest request) {
    InvokeCall call;
    call.command = invoke_command_from_url(request.url);
    // An absent key or Content-Type becomes "", while Origin keeps its absence as nullopt, so the
    // answers can tell it from an empty header.
    call.key = find_header(request, invoke_key_header).value_or("");
    call.origin_header = find_header(request, "Origin");
    call.content_type = find_header(request, "Content-Type").value_or("");
    call.body = std::move(request.body);
    // window_label is copied before webview_label is moved out of the same string, so both get the
    // request's webview label.
    call.window_label = request.webview_label;
    call.webview_label = std::move(request.webview_label);
    return call;
}

SchemeResponse invoke_preflight_response(const std::optional<std::string>& origin) {
    SchemeResponse response;
    // The allowed headers name the key header and Content-Type, the two that the page's POST
    // sends.
    response.status = 204;
    response.headers = {
        {"Access-Control-Allow-Origin", allowed_origin(origin)},
        {"Access-Control-Allow-Methods", "POST, OPTIONS"},
        {"Access-Control-Allow-Headers", std::string(invoke_key_header) + ", Content-Type"},
    };
    return response;
}

SchemeResponse invoke_method_refused(const std::optional<std::string>& origin) {
    SchemeResponse response;
    response.status = 405;
    response.headers = {
        {"Content-Type", "text/plain; charset=utf-8"},
        {"Access-Control-Allow-Origin", allowed_origin(origin)},
        {"Allow", "POST, OPTIONS"},
    };
    response.body = "only POST and OPTIONS are allowed";
    return response;
}

SchemeResponse invoke_answer_response(InvokeAnswer answer,
                                      const std::optional<std::string>& origin) {
    SchemeResponse response;
    response.status = answer.status;
    response.headers = {
        {"Content-Type", std::move(answer.content_type)},
        {"Access-Control-Allow-Origin", allowed_origin(origin)},
    };
    response.body = std::move(answer.body);
    return response;
}

}  // namespace pennon::platform
