// authorize_command over arbitrary command names, keys, window labels and page origins, on the
// table that start-up builds: no crash, and every outcome is one of the three with a sound shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "config/access_table.h"
#include "config/authorize.h"
#include "config/command_key.h"

namespace {

using namespace pennon;

constexpr std::string_view launch_key = "0123456789abcdefghij";

// Splits the input at NUL bytes into the call's fields; a field that is absent is empty.
std::string_view take_field(std::string_view& rest) {
    const std::size_t end = rest.find('\0');
    std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const config::AccessTable table = config::build_access_table();
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view origin = take_field(rest);
    const std::string_view command = take_field(rest);
    const std::string_view window = take_field(rest);
    // An empty key field stands for the right key, so that the lookup is reached often.
    std::string_view key = take_field(rest);
    if (key.empty()) key = launch_key;

    auto page_url = url::Url::parse(origin);
    if (!page_url) return 0;
    const config::CommandCall call{command, key, *page_url, window, window};
    const config::Authorization verdict = config::authorize_command(
        table, launch_key, call, [](const std::string& name) { return name == "dprint"; });

    const bool channel = command == config::channel_data_command;
    if (const auto* dropped = std::get_if<config::CallDropped>(&verdict)) {
        if (key == launch_key || dropped->received_key != key) std::abort();
    } else if (const auto* refused = std::get_if<config::CallRefused>(&verdict)) {
        if (channel) std::abort();
        if (refused->text != "Command " + std::string(command) + " not allowed by ACL")
            std::abort();
    } else {
        const auto& passed = std::get<config::CallPassed>(verdict);
        if (!channel) {
            // Only granted keys pass, only in "main" or a "w-" window, with the one grant that
            // fits the page.
            if (!table.allowed_commands.contains(std::string(command))) std::abort();
            if (window != "main" && !window.starts_with("w-")) std::abort();
            if (!passed.grants || passed.grants->size() != 1) std::abort();
        }
    }
    return 0;
}
