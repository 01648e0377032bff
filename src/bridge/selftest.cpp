/*
 * Builds the embedded test script once, runs it (or the PENNON_EVAL text) in the window after each
 * finished load, and logs the page's selftest messages.
 */
#include "bridge/selftest.h"

#include <nlohmann/json.hpp>

#include "base/diagnostic.h"
#include "config/product_site.h"
#include "embedded/selftest_script.h"
#include "invoke/command_args.h"
#include "platform/environment.h"

namespace pennon::bridge {

const std::string& selftest_script() {
    // The embedded text is a function expression; it is called with the start address.
    static const std::string script = [] {
        const auto& bytes = embedded::selftest_script;
        std::string text(bytes.begin(), bytes.end());
        // JSON-encoding turns the start URL into a valid JavaScript string literal, with quotes
        // and backslashes escaped.
        text.append("(").append(nlohmann::json(config::DEFAULT_START_URL).dump()).append(");\n");
        return text;
    }();
    return script;
}

void selftest_on_page_load(platform::AppHandle& app, const std::string& label,
                           platform::PageLoadStage stage, const std::string& url) {
    if (stage != platform::PageLoadStage::Finished) return;
    write_stderr_line("SELFTEST loaded " + url);
    auto own_script = platform::read_env("PENNON_EVAL");
    // PENNON_EVAL, when set, replaces the built-in script entirely.
    app.evaluate_script(label, own_script ? std::move(*own_script) : selftest_script());
}

void selftest(platform::CommandRequest request) {
    auto msg = invoke::read_string_arg(request, "selftest", "msg");
    if (!msg) return request.reply.reject(msg.error().text);
    // The call is resolved with null even when the mode is off, so the page's promise always
    // settles.
    if (platform::read_env("PENNON_SELFTEST")) write_stderr_line("SELFTEST " + *msg);
    request.reply.resolve(nullptr);
}

}  // namespace pennon::bridge
