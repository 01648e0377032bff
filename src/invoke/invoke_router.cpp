/*
 * Handles each call of the invoke channel and answers it exactly once, or holds it.
 * make_invoke_router stores the launch key, the application's handler and the wrong-key holder in
 * one shared RouterState that every call through the router uses. route first derives the page
 * URL; a failure there is answered directly as a plain-text 500. Then it asks authorize_command
 * for a verdict: a dropped call goes to WrongKeyCalls, a refusal is rejected through a
 * CommandReply, and a passed call has its arguments read and is dispatched. Exceptions thrown
 * during dispatch become rejections.
 */
#include "invoke/invoke_router.h"

#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/diagnostic.h"
#include "config/app_context.h"
#include "config/authorize.h"
#include "config/command_key.h"
#include "invoke/command_families.h"
#include "invoke/wrong_key_calls.h"
#include "url/url.h"

namespace pennon::invoke {
namespace {

constexpr std::string_view plain_text = "text/plain; charset=utf-8";

// These answers bypass CommandReply because the permission check has not run yet.
platform::InvokeAnswer refused_before_check(std::string_view text) {
    return platform::InvokeAnswer{500, std::string(plain_text), std::string(text)};
}

// The page URL from the engine's "Origin" header: scheme, host and port, with the path "/".
Result<url::Url> page_url_from_origin(const std::optional<std::string>& header) {
    // Every byte must be printable ASCII or a tab.
    if (!header) return fail("missing Origin header");
    for (unsigned char byte : *header) {
        if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) {
            return fail("Origin header value must be a string");
        }
    }
    auto parsed = url::Url::parse(*header);
    if (!parsed) return fail("Origin header is not a valid URL");
    const std::optional<std::string> host = parsed->host();
    // A URL without a host is returned unchanged, path included.
    if (!host) return parsed;
    std::string origin = std::string(parsed->scheme()) + "://" + *host;
    if (auto port = parsed->port()) origin += ":" + std::to_string(*port);
    auto page_url = url::Url::parse(origin + "/");
    if (!page_url) return fail("Origin header is not a valid URL");
    return page_url;
}

bool is_octet_stream(std::string_view content_type) {
    constexpr std::string_view octet_stream = "application/octet-stream";
    // Only the media type before any ";" counts, with trailing blanks trimmed and letters compared
    // case-insensitively, so "Application/Octet-Stream ; x=1" matches. Leading blanks are not
    // trimmed.
    std::string_view media_type = content_type.substr(0, content_type.find(';'));
    while (!media_type.empty() && (media_type.back() == ' ' || media_type.back() == '\t')) {
        media_type.remove_suffix(1);
    }
    if (media_type.size() != octet_stream.size()) return false;
    for (std::size_t i = 0; i < media_type.size(); ++i) {
        char c = media_type[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != octet_stream[i]) return false;
    }
    return true;
}

// The arguments: raw bytes for an octet-stream body, otherwise the body's JSON (an empty body is
// an empty object).
Result<platform::CommandArgs> read_args(const platform::InvokeCall& call) {
    if (is_octet_stream(call.content_type)) return platform::CommandArgs{call.body};
    if (call.body.empty()) return platform::CommandArgs{nlohmann::json::object()};
    // With exceptions off, a parse failure yields a discarded value instead of throwing.
    nlohmann::json value = nlohmann::json::parse(call.body.begin(), call.body.end(), nullptr,
                                                 /*allow_exceptions=*/false);
    if (value.is_discarded()) return fail("the command arguments are not valid JSON");
    return platform::CommandArgs{std::move(value)};
}

// "plugin:<family>|<command>[|...]": the family up to the first "|", the command up to a second
// "|" (empty when there is no "|").
struct FamilyCommand {
    std::string family;
    std::string command;
};
// The caller has already checked the prefix. "plugin:window|close|x" gives family "window" and
// command "close"; "plugin:app" gives family "app" and an empty command, which the family then
// rejects as not found.
FamilyCommand split_family_command(std::string_view name) {
    name.remove_prefix(config::plugin_prefix.size());
    const std::size_t bar = name.find('|');
    if (bar == std::string_view::npos) return {std::string(name), {}};
    std::string_view command = name.substr(bar + 1);
    return {std::string(name.substr(0, bar)), std::string(command.substr(0, command.find('|')))};
}

void dispatch(const platform::CommandHandler& command_handler, platform::CommandRequest request) {
    // A second handle on the same single answer, for the not-found rejections; answering twice
    // does nothing.
    platform::CommandReply reply = request.reply;
    if (!request.command.starts_with(config::plugin_prefix)) {
        // The name is copied because request is moved into the handler. An empty handler rejects
        // every bare name.
        std::string name = request.command;
        if (!command_handler || !command_handler(std::move(request))) {
            reply.reject("Command " + name + " not found");
        }
        return;
    }
    FamilyCommand target = split_family_command(request.command);
    const CommandFamily* family = find_command_family(target.family);
    if (family == nullptr) {
        reply.reject("plugin " + target.family + " not found");
        return;
    }
    // Family handlers see only the command part.
    request.command = target.command;
    if (!family->handle(std::move(request)))
        reply.reject("Command " + target.command + " not found");
}

// Shared by every call through one router, so held wrong-key calls and the rate of their stderr
// lines carry over from call to call.
struct RouterState {
    std::string invoke_key;
    platform::CommandHandler command_handler;
    WrongKeyCalls wrong_key_calls;
};

void route(RouterState& state, platform::AppHandle& app, platform::InvokeCall call,
           platform::InvokeResponder respond) {
    auto page_url = page_url_from_origin(call.origin_header);
    if (!page_url) {
        respond(refused_before_check(page_url.error().text));
        return;
    }

    const config::CommandCall check{call.command, call.key, *page_url, call.webview_label,
                                    call.window_label};
    config::Authorization verdict = config::authorize_command(
        app.context().access, state.invoke_key, check,
        [&app](const std::string& name) { return app.is_registered_scheme(name); });

    if (auto* dropped = std::get_if<config::CallDropped>(&verdict)) {
        // The responder moves into the holder, so the call stays unanswered. A line is written
        // only when hold returns one.
        if (auto line = state.wrong_key_calls.hold(dropped->received_key, std::move(respond))) {
            write_stderr_line(*line);
        }
        return;
    }
    // From here on, every path answers through this one reply.
    platform::CommandReply reply(std::move(respond));
    if (auto* refused = std::get_if<config::CallRefused>(&verdict)) {
        reply.reject(std::move(refused->text));
        return;
    }
    auto args = read_args(call);
    if (!args) {
        reply.reject(args.error().text);
        return;
    }
    // The dropped and refused verdicts have already returned.
    auto& passed = std::get<config::CallPassed>(verdict);
    platform::CommandRequest request{
        std::move(call.command),
        std::move(args).value(),
        &app,
        std::move(call.webview_label),
        reply,
        passed.grants ? std::move(*passed.grants) : std::vector<config::CommandGrant>{}};
    try {
        dispatch(state.command_handler, std::move(request));
    } catch (const std::exception& error) {
        // No exception leaves the channel: the call is answered with what went wrong.
        reply.reject(error.what());
    }
}

}  // namespace

platform::InvokeRouter make_invoke_router(std::string invoke_key,
                                          platform::CommandHandler command_handler) {
    // The state sits behind a shared pointer so that copies of the returned router share one key,
    // handler and holder.
    auto state = std::make_shared<RouterState>();
    state->invoke_key = std::move(invoke_key);
    state->command_handler = std::move(command_handler);
    return [state](platform::AppHandle& app, platform::InvokeCall call,
                   platform::InvokeResponder respond) {
        route(*state, app, std::move(call), std::move(respond));
    };
}

}  // namespace pennon::invoke
