// The invoke channel between a page and the shell.
//
// Transport (the HTTP path): the page-side internals object's invoke function sends
//   POST <invoke scheme>://localhost/<percent-encoded command name>
//   header "Pennon-Invoke-Key": the per-launch key
//   body: the JSON text of the arguments ("Content-Type: application/json"), or raw bytes
//         ("Content-Type: application/octet-stream")
// and settles its promise from the answer: status 200 resolves with the JSON body, status 400
// rejects with the JSON string body, status 500 rejects with the plain-text body. The engine sets
// the "Origin" header; the page cannot forge it.
//
// The backend turns such a request into an `InvokeCall` and hands it to the `InvokeRouter`, which
// checks the key and the permission table and dispatches; the router answers through
// `InvokeResponder`, or holds it unanswered (a call with a wrong key).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/command_grant.h"

namespace pennon::platform {

class AppHandle;

// The private scheme of the channel, reached as "pennon-ipc://localhost/<command>".
inline constexpr std::string_view invoke_scheme = "pennon-ipc";
inline constexpr std::string_view invoke_key_header = "Pennon-Invoke-Key";
// The page-side internals object, `window.__PENNON_INTERNALS__`, whose `invoke(command, args)` is
// PAGE_INVOKE: it returns a promise of the command's answer.
inline constexpr std::string_view internals_object = "__PENNON_INTERNALS__";

struct InvokeCall {
    std::string command;                       // as the page sent it
    std::string key;                           // the key header's value ("" when absent)
    std::optional<std::string> origin_header;  // raw value; nothing when the header is absent
    std::string content_type;
    std::vector<std::uint8_t> body;
    std::string webview_label;
    std::string window_label;
};

// The HTTP answer to one call.
struct InvokeAnswer {
    int status = 200;          // 200 resolved, 400 rejected, 500 refused before the check
    std::string content_type;  // "application/json" or "text/plain; charset=utf-8"
    std::string body;
};
// Safe to call from any thread, at most once; the backend delivers on the UI thread. Released
// without being called (every copy destroyed), the call ends as a network error.
using InvokeResponder = std::function<void(InvokeAnswer)>;
using InvokeRouter = std::function<void(AppHandle& app, InvokeCall call, InvokeResponder respond)>;

// A command's arguments: a JSON value (from pages always an object) or a raw byte body.
using CommandArgs = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// The rejection text of a call whose reply was dropped unanswered.
inline constexpr std::string_view unanswered_command_text =
    "the command was dropped without an answer";

// The single answer to one page command. Copies share that one answer; may be used from any
// thread; answering a second time does nothing. When the last copy is dropped unanswered, the
// call is rejected with `unanswered_command_text`, so the page never waits forever.
class CommandReply {
public:
    explicit CommandReply(InvokeResponder respond);

    void resolve(nlohmann::json value);  // null, a string or an array of strings
    void reject(std::string text);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

struct CommandRequest {
    std::string command;
    CommandArgs args;
    AppHandle* app = nullptr;  // the application handle of the calling webview
    std::string webview_label;
    CommandReply reply;
    std::vector<config::CommandGrant> grants;
};

}  // namespace pennon::platform
