// The invoke router on the real permission table, with a fake application handle: the Origin
// refusals, the key mismatch, the check's refusals, and dispatch to the application's handler
// and to the shell's command families.
#include "invoke/invoke_router.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "config/access_table.h"
#include "config/app_context.h"
#include "config/command_key.h"
#include "config/product_site.h"
#include "pennon_version.h"
#include "platform/window_shell.h"
#include "support/fake_app.h"

namespace pennon::platform {
namespace {

// The key every router in these tests is built with. call_of sends it by default, and the
// wrong-key test checks that it never reaches stderr.
constexpr std::string_view launch_key = "0123456789abcdefghij";
const std::string site_origin = "https://" + std::string(config::PRODUCT_HOSTS[0]);

// The application's context as the router reads it, with the real permission table.
config::AppContext router_context() {
    // The version is built from the program's version parts, so both version commands answer
    // `program_version`. The name and identifier here are the texts that the app family returns.
    config::AppContext context;
    context.package.name = "Quillary";
    context.package.version =
        text::SemVer{program_version_major, program_version_minor, program_version_patch, "", ""};
    context.settings.identity.identifier = "example.pennon.desktop";
    context.access = config::build_access_table();
    return context;
}

// What a call came to: the answers sent, kept apart so that a reply dropped with `handled` still
// has somewhere to go, and the request that the application handler kept.
struct Outcome {
    // Held through a shared_ptr so that every responder copy pushes into one vector. That stays
    // true after route() returns the Outcome by value and when the kept reply is dropped later.
    std::shared_ptr<std::vector<InvokeAnswer>> sent = std::make_shared<std::vector<InvokeAnswer>>();
    std::optional<CommandRequest> handled;

    const std::vector<InvokeAnswer>& answers() const { return *sent; }
    InvokeResponder responder() const {
        // Captures the shared_ptr by value, so the responder never depends on this Outcome object
        // still being alive.
        return [sent = sent](InvokeAnswer answer) { sent->push_back(std::move(answer)); };
    }
};

InvokeCall call_of(std::string command, std::optional<std::string> origin = site_origin,
                   std::string key = std::string(launch_key), std::string window = "main") {
    // By default the call comes from the site origin, carries the right key, and has a JSON body
    // "{}". The webview and the window share one label.
    InvokeCall call;
    call.command = std::move(command);
    call.key = std::move(key);
    call.origin_header = std::move(origin);
    call.content_type = "application/json";
    const std::string body = "{}";
    call.body.assign(body.begin(), body.end());
    call.webview_label = window;
    call.window_label = window;
    return call;
}

class InvokeRouterTest : public ::testing::Test {
  protected:
    // A "main" window titled "Quillary", and the print-job scheme registered.
    InvokeRouterTest() : app_(router_context()) {
        // Registers "dprint" as a scheme and builds the "main" window; the title is read back by
        // plugin:window|title.
        app_.registered_schemes = {"dprint"};
        WindowBuilder main;
        main.label = "main";
        main.title = "Quillary";
        EXPECT_TRUE(app_.build_window(std::move(main)).ok());
    }

    // Routes the call through a router whose application handler keeps the request; the handler
    // takes the names in `handled_names`.
    Outcome route(InvokeCall call, std::vector<std::string> handled_names = {"drawer"}) {
        Outcome outcome;
        // Returns true to take a call whose name is listed, keeping its request, and false to
        // decline. A declined call is left to the router, which answers "Command … not found".
        CommandHandler handler = [&outcome, handled_names](CommandRequest request) {
            for (const std::string& name : handled_names) {
                if (request.command == name) {
                    outcome.handled.emplace(std::move(request));
                    return true;
                }
            }
            return false;
        };
        // A fresh router per call, built with the same launch key the calls carry.
        InvokeRouter router = invoke::make_invoke_router(std::string(launch_key), handler);
        router(app_, std::move(call), outcome.responder());
        return outcome;
    }

    testing::FakeApp app_;
};

void expect_answer(const Outcome& outcome, int status, const std::string& body) {
    // Exactly one answer must have been sent. A 500 carries plain text, and any other status
    // carries a JSON body.
    ASSERT_EQ(outcome.answers().size(), 1u);
    EXPECT_EQ(outcome.answers()[0].status, status);
    EXPECT_EQ(outcome.answers()[0].body, body);
    EXPECT_EQ(outcome.answers()[0].content_type,
              status == 500 ? "text/plain; charset=utf-8" : "application/json");
}

TEST_F(InvokeRouterTest, UnusableOriginIsAnsweredBeforeTheCheck) {
    struct Case {
        std::optional<std::string> origin;
        const char* text;
    };
    // Control bytes (\x01, \x7F) and raw non-ASCII bytes fail as "must be a string". "null", the
    // empty string, a bare scheme and a space in the host fail URL parsing. Every refusal is a 500
    // with plain text.
    const std::vector<Case> cases = {
        {std::nullopt, "missing Origin header"},
        {site_origin + "\x01", "Origin header value must be a string"},
        {site_origin + "\x7F", "Origin header value must be a string"},
        {"https://caf\xC3\xA9.example", "Origin header value must be a string"},
        {"null", "Origin header is not a valid URL"},
        {"", "Origin header is not a valid URL"},
        {"https://", "Origin header is not a valid URL"},
        {"https://exa mple.com", "Origin header is not a valid URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A wrong key would otherwise be dropped: the Origin comes first.
        const Outcome outcome = route(call_of("drawer", c.origin, "wrong"));
        expect_answer(outcome, 500, c.text);
        EXPECT_FALSE(outcome.handled);
    }
    // A tab is allowed in the value; the URL parser strips it.
    expect_answer(
        route(call_of("plugin:app|name", "https://\t" + std::string(config::PRODUCT_HOSTS[0]))),
        200, "\"Quillary\"");
}

TEST_F(InvokeRouterTest, WrongKeyIsNeverAnsweredAndLeavesOneLineWithoutTheKey) {
    ::testing::internal::CaptureStderr();
    // The received key holds a newline and a terminal escape sequence. The expected stderr line
    // shows them written as \x0A and \x1B, so the log stays one line and sends the terminal no
    // escape codes.
    const Outcome outcome = route(call_of("drawer", site_origin, "wrong\nkey\x1b[0m"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    // A wrong key gets no answer at all and never reaches the handler.
    EXPECT_TRUE(outcome.answers().empty());
    EXPECT_FALSE(outcome.handled);
    EXPECT_EQ(err,
              "Pennon-Invoke-Key expected [launch key withheld] but received "
              "wrong\\x0Akey\\x1B[0m\n");
    EXPECT_EQ(err.find(launch_key), std::string::npos);
}

TEST_F(InvokeRouterTest, CheckRefusalsAndNotFoundTexts) {
    struct Case {
        std::string command;
        std::string origin;
        std::string window;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"plugin:window|set_title", site_origin, "main",
         "\"Command plugin:window|set_title not allowed by ACL\""},
        {"plugin:dialog|message", site_origin, "main",
         "\"Command plugin:dialog|message not allowed by ACL\""},
        {"plugin:app|version", "http://127.0.0.1:8000", "main",
         "\"Command plugin:app|version not allowed by ACL\""},
        {"print_html", "dprint://localhost", "print-1",
         "\"Command print_html not allowed by ACL\""},
        // Any loopback web server answers for "*.localhost" names: remote pages.
        {"drawer", "http://pennon.localhost:8080", "main", "\"Command drawer not allowed by ACL\""},
        {"drawer", "http://dprint.localhost", "main", "\"Command drawer not allowed by ACL\""},
        {"plugin:tray|new", site_origin, "main", "\"plugin tray not found\""},
        {"plugin:event|listen", site_origin, "w-3", "\"Command listen not found\""},
        {"plugin:webview|webview_size", "pennon://localhost", "main",
         "\"Command webview_size not found\""},
        {std::string(config::channel_data_command), "https://outside.example", "print-1",
         "\"plugin " + std::string(config::channel_family) + " not found\""},
        {"list_printers", site_origin, "main", "\"Command list_printers not found\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome outcome =
            route(call_of(c.command, c.origin, std::string(launch_key), c.window));
        expect_answer(outcome, 400, c.body);
        EXPECT_FALSE(outcome.handled);
    }
}

TEST_F(InvokeRouterTest, AppAndWindowFamiliesAnswer) {
    struct Case {
        std::string command;
        int status;
        std::string body;
    };
    const std::string version_json = "\"" + std::string(program_version) + "\"";
    // Values are read from router_context(): the package name, the program version for both
    // version commands, and the identity identifier. bundle_type answers JSON null, and both
    // listener commands are refused with 400.
    const std::vector<Case> cases = {
        {"plugin:app|name", 200, "\"Quillary\""},
        {"plugin:app|version", 200, version_json},
        {"plugin:app|" + std::string(config::shell_version_command), 200, version_json},
        {"plugin:app|identifier", 200, "\"example.pennon.desktop\""},
        {"plugin:app|bundle_type", 200, "null"},
        {"plugin:app|supports_multiple_windows", 200, "true"},
        {"plugin:app|register_listener", 400,
         "\"application event listeners are not available on this platform\""},
        {"plugin:app|remove_listener", 400,
         "\"application event listeners are not available on this platform\""},
        {"plugin:window|title", 200, "\"Quillary\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        expect_answer(route(call_of(c.command)), c.status, c.body);
    }
    // A window that has gone while its call was on the way.
    expect_answer(
        route(call_of("plugin:window|title", site_origin, std::string(launch_key), "w-9")), 400,
        "\"window not found\"");
}

// Every family command that the table grants is answered exactly once: the app family and the
// window title answer; the tray family does not exist; every other command is "not found" (the
// README names them).
TEST_F(InvokeRouterTest, EveryGrantedFamilyCommandIsAnsweredOnce) {
    std::map<std::string, int> not_found;
    for (const auto& [key, grants] : app_.context().access.allowed_commands) {
        if (!key.starts_with(config::plugin_prefix)) continue;
        SCOPED_TRACE(key);
        // Splits a key such as "plugin:menu|set_text" into the family "menu" and the command
        // "set_text".
        const std::size_t bar = key.find('|');
        const std::string family =
            key.substr(config::plugin_prefix.size(), bar - config::plugin_prefix.size());
        const std::string command = key.substr(bar + 1);
        const Outcome outcome = route(call_of(key));
        ASSERT_EQ(outcome.answers().size(), 1u);
        if (family == "app" || key == "plugin:window|title") {
            EXPECT_EQ(outcome.answers()[0].body.find("not found"), std::string::npos);
        } else if (family == "tray") {
            expect_answer(outcome, 400, "\"plugin tray not found\"");
        } else {
            expect_answer(outcome, 400, "\"Command " + command + " not found\"");
            ++not_found[family];
        }
    }
    // Each count equals that family's command count in the table, except "window": 28 − 1 = 27,
    // because "title" answers.
    EXPECT_EQ(not_found, (std::map<std::string, int>{{"event", 4},
                                                     {"image", 5},
                                                     {"menu", 22},
                                                     {"path", 8},
                                                     {"resources", 1},
                                                     {"webview", 4},
                                                     {"window", 27}}));
}

// A handler that takes a call and lets it go unanswered still settles the page's promise.
TEST_F(InvokeRouterTest, ACallTakenAndDroppedUnansweredIsRejected) {
    // The handler kept the request, so nothing has been sent yet. Resetting `handled` destroys the
    // last copy of its reply, which sends the unanswered rejection into the shared vector.
    Outcome outcome = route(call_of("drawer"));
    ASSERT_TRUE(outcome.handled);
    EXPECT_TRUE(outcome.answers().empty());
    outcome.handled.reset();
    expect_answer(outcome, 400, "\"" + std::string(unanswered_command_text) + "\"");
}

TEST_F(InvokeRouterTest, ApplicationCommandsReachTheHandlerWithTheirGrant) {
    InvokeCall call = call_of("drawer");
    const std::string body = R"({"printer":"Front desk"})";
    call.body.assign(body.begin(), body.end());
    Outcome outcome = route(std::move(call));
    EXPECT_TRUE(outcome.answers().empty());
    ASSERT_TRUE(outcome.handled);
    CommandRequest& request = *outcome.handled;
    EXPECT_EQ(request.command, "drawer");
    EXPECT_EQ(std::get<nlohmann::json>(request.args), nlohmann::json({{"printer", "Front desk"}}));
    EXPECT_EQ(request.app, &app_);
    EXPECT_EQ(request.webview_label, "main");
    // The request carries the one grant that matched: the remote grant for the site origin, not
    // all three.
    ASSERT_EQ(request.grants.size(), 1u);
    EXPECT_EQ(std::get<config::RemoteOrigin>(request.grants[0].origin).pattern_text,
              site_origin + "/*");
    // Only the first answer counts; the later reject sends nothing.
    request.reply.resolve("done");
    request.reply.reject("ignored: answered already");
    expect_answer(outcome, 200, "\"done\"");
}

TEST_F(InvokeRouterTest, ArgumentsFromTheBody) {
    InvokeCall bytes = call_of("drawer");
    // The content type is matched without regard to case and with its parameters ignored, so the
    // body arrives as raw bytes.
    bytes.content_type = "Application/Octet-Stream; x=1";
    bytes.body = {0, 1, 255};
    Outcome outcome = route(std::move(bytes));
    ASSERT_TRUE(outcome.handled);
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(outcome.handled->args),
              (std::vector<std::uint8_t>{0, 1, 255}));

    InvokeCall empty = call_of("drawer");
    empty.body.clear();
    outcome = route(std::move(empty));
    ASSERT_TRUE(outcome.handled);
    // An empty body reaches the handler as an empty JSON object, not as a parse error.
    EXPECT_EQ(std::get<nlohmann::json>(outcome.handled->args), nlohmann::json::object());

    InvokeCall broken = call_of("drawer");
    const std::string text = "{\"printer\":";
    broken.body.assign(text.begin(), text.end());
    outcome = route(std::move(broken));
    EXPECT_FALSE(outcome.handled);
    // Malformed JSON is refused before the handler is called.
    expect_answer(outcome, 400, "\"the command arguments are not valid JSON\"");
}

TEST_F(InvokeRouterTest, HandlerFaultsBecomeRejections) {
    Outcome outcome;
    // A throwing handler's exception message becomes the 400 rejection text.
    InvokeRouter router = invoke::make_invoke_router(
        std::string(launch_key),
        [](CommandRequest) -> bool { throw std::runtime_error("broken handler"); });
    router(app_, call_of("drawer"), outcome.responder());
    expect_answer(outcome, 400, "\"broken handler\"");

    Outcome unhandled;
    // A router with an empty handler answers application commands as not found.
    InvokeRouter without_handler =
        invoke::make_invoke_router(std::string(launch_key), CommandHandler{});
    without_handler(app_, call_of("drawer"), unhandled.responder());
    expect_answer(unhandled, 400, "\"Command drawer not found\"");
}

TEST(CommandReplyTest, AnswersOnceAndKeepsTextsWhole) {
    std::vector<InvokeAnswer> answers;
    CommandReply reply([&answers](InvokeAnswer answer) { answers.push_back(std::move(answer)); });
    // Only the first of the two answers is sent. The body is a JSON string: the quotes and the
    // newline are escaped, the non-ASCII letters stay UTF-8, and the invalid byte \xFF becomes
    // U+FFFD (EF BF BD).
    reply.reject("قال \"لا\"\n\xFF");
    reply.resolve(nullptr);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 400);
    EXPECT_EQ(answers[0].body, "\"قال \\\"لا\\\"\\n\xEF\xBF\xBD\"");

    answers.clear();
    CommandReply list([&answers](InvokeAnswer answer) { answers.push_back(std::move(answer)); });
    // A resolved JSON value is sent as it is serialised, not wrapped in a string.
    list.resolve(nlohmann::json::array({"A", "B"}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].body, R"(["A","B"])");
}

// The last copy of a reply dropped unanswered rejects the call once, from the thread that dropped
// it; a reply that was answered, or whose copy lives on, sends nothing when dropped.
TEST(CommandReplyTest, DroppingTheLastCopyUnansweredRejectsTheCall) {
    std::vector<InvokeAnswer> answers;
    const auto record = [&answers](InvokeAnswer answer) { answers.push_back(std::move(answer)); };
    const std::string unanswered = "\"" + std::string(unanswered_command_text) + "\"";
    {
        // The inner copy dies while `reply` lives, so nothing is sent. Leaving the outer block
        // drops the last copy, and that copy sends the one rejection.
        CommandReply reply(record);
        { CommandReply copy = reply; }
        EXPECT_TRUE(answers.empty()) << "a copy lives on";
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 400);
    EXPECT_EQ(answers[0].body, unanswered);

    answers.clear();
    {
        CommandReply reply(record);
        CommandReply copy = reply;
        // Resolving through a copy answers for both, so dropping them afterwards sends nothing
        // more.
        copy.resolve("done");
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].body, "\"done\"");

    answers.clear();
    std::thread::id answered_on;
    {
        CommandReply reply([&](InvokeAnswer answer) {
            answered_on = std::this_thread::get_id();
            answers.push_back(std::move(answer));
        });
        // The reply moves into the thread's lambda, which is destroyed on the worker before join()
        // returns. The rejection is therefore sent from the worker thread and has already arrived
        // when the next line runs.
        std::thread([moved = std::move(reply)] {}).join();
        EXPECT_EQ(answers.size(), 1u) << "the worker held the last copy";
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].body, unanswered);
    EXPECT_NE(answered_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace pennon::platform
