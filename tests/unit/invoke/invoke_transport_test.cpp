/*
 * Checks the invoke transport's three conversions. A scheme URL's path becomes the command name, a
 * whole SchemeRequest becomes an InvokeCall, and answers, preflights and refusals become
 * SchemeResponses that echo the requesting origin in Access-Control-Allow-Origin. Every case goes
 * only through the invoke:: free functions, so the tests pin down what callers can observe.
 */
#include "invoke/invoke_transport.h"

#include <gtest/gtest.h>

namespace pennon::platform {
namespace {

// Percent escapes decode in either hex case, and the query and fragment are dropped. An encoded
// slash stays inside one command, and a malformed or cut-short escape such as %zz or a trailing %
// is kept literally.
TEST(InvokeTransport, CommandIsThePercentDecodedPath) {
    const struct {
        const char* url;
        const char* command;
    } cases[] = {
        {"pennon-ipc://localhost/print_silent", "print_silent"},
        {"pennon-ipc://localhost/plugin%3Awindow%7Ctitle", "plugin:window|title"},
        {"pennon-ipc://localhost/plugin%3awindow%7ctitle", "plugin:window|title"},
        {"pennon-ipc://localhost/save_file?x=1#f", "save_file"},
        {"pennon-ipc://localhost/", ""},
        {"pennon-ipc://localhost", ""},
        {"pennon-ipc://localhost/a%2Fb", "a/b"},
        {"pennon-ipc://localhost/%D8%B7", "\xd8\xb7"},
        {"pennon-ipc://localhost/bad%zz%4", "bad%zz%4"},
        {"pennon-ipc://localhost/100%", "100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(invoke::invoke_command_from_url(c.url), c.command) << c.url;
    // %00 decodes to a real NUL byte, so the expected value is built with an explicit length; a
    // plain C-string literal would stop at the NUL and compare against an empty string.
    EXPECT_EQ(invoke::invoke_command_from_url("pennon-ipc://localhost/%00x"),
              std::string("\0x", 2));
}

TEST(InvokeTransport, RequestBecomesACall) {
    SchemeRequest request;
    request.method = "POST";
    request.url = "pennon-ipc://localhost/list_printers";
    // Header names are found regardless of case: the lower-case names and ORIGIN are all picked
    // up.
    request.headers = {{"content-type", "application/json"},
                       {"pennon-invoke-key", "k3y"},
                       {"ORIGIN", "https://www.pennon.example"}};
    request.body = {'{', '}'};
    request.webview_label = "main";
    const InvokeCall call = invoke::invoke_call_from_request(request);
    EXPECT_EQ(call.command, "list_printers");
    EXPECT_EQ(call.key, "k3y");
    EXPECT_EQ(call.origin_header, "https://www.pennon.example");
    EXPECT_EQ(call.content_type, "application/json");
    EXPECT_EQ(call.body, (std::vector<std::uint8_t>{'{', '}'}));
    EXPECT_EQ(call.webview_label, "main");
    // With only a webview label set on the request, the call's window label comes out equal to it.
    EXPECT_EQ(call.window_label, "main");

    // With no headers the key and content type fall back to empty strings while the origin stays
    // unset, so a missing Origin can be told apart from an empty one.
    request.headers = {};
    const InvokeCall bare = invoke::invoke_call_from_request(request);
    EXPECT_EQ(bare.key, "");
    EXPECT_EQ(bare.origin_header, std::nullopt);  // absent, not empty
    EXPECT_EQ(bare.content_type, "");
}

TEST(InvokeTransport, AnswersCarryTheRequestingOrigin) {
    const SchemeResponse preflight =
        invoke::invoke_preflight_response("https://www.pennon.example");
    EXPECT_EQ(preflight.status, 204);
    EXPECT_TRUE(preflight.body.empty());
    // Returns the first header with exactly that name, compared case-sensitively, or "<absent>" so
    // a missing header fails visibly instead of matching an empty value.
    const auto header = [](const SchemeResponse& response, const std::string& name) {
        for (const auto& [key, value] : response.headers) {
            if (key == name) return value;
        }
        return std::string("<absent>");
    };
    EXPECT_EQ(header(preflight, "Access-Control-Allow-Origin"), "https://www.pennon.example");
    EXPECT_EQ(header(preflight, "Access-Control-Allow-Headers"), "Pennon-Invoke-Key, Content-Type");
    EXPECT_EQ(header(preflight, "Access-Control-Allow-Methods"), "POST, OPTIONS");
    // With no Origin in the request the preflight allows any origin with "*".
    EXPECT_EQ(
        header(invoke::invoke_preflight_response(std::nullopt), "Access-Control-Allow-Origin"),
        "*");

    // An origin sent as the string "null" is echoed back unchanged, not replaced by "*".
    const SchemeResponse answer = invoke::invoke_answer_response(
        InvokeAnswer{400, "application/json", "\"Command x not allowed by ACL\""}, "null");
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, "\"Command x not allowed by ACL\"");
    EXPECT_EQ(header(answer, "Content-Type"), "application/json");
    EXPECT_EQ(header(answer, "Access-Control-Allow-Origin"), "null");

    // A refused method gets 405 and still carries the CORS header, falling back to "*" when there
    // is no origin.
    const SchemeResponse refused = invoke::invoke_method_refused(std::nullopt);
    EXPECT_EQ(refused.status, 405);
    EXPECT_EQ(header(refused, "Access-Control-Allow-Origin"), "*");
}

}  // namespace
}  // namespace pennon::platform
