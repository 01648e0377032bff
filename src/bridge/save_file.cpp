#include "bridge/save_file.h"

#include <filesystem>
#include <span>
#include <utility>

#include "base/diagnostic.h"
#include "base/fatal.h"
#include "bridge/async_runtime.h"
#include "bridge/file_name.h"
#include "invoke/command_args.h"
#include "platform/file_contents.h"
#include "platform/save_dialog.h"
#include "text/base64.h"
#include "text/utf8_lossy.h"
#include "text/white_space.h"

namespace pennon::bridge {

namespace {

constexpr std::string_view command_name = "save_file";

// Asks where to save the bytes under the cleaned name and writes them there; the result is the
// chosen file's name, "" when the user cancels, or the error text.
Result<std::string> save_bytes(std::span<const std::uint8_t> bytes, const std::string& name,
                               const SaveLocationPrompt& prompt) {
    const std::optional<std::string> chosen = prompt(clean_file_name(name));
    if (!chosen) return std::string();  // cancelled: nothing is written

    auto path = platform::local_path_of(*chosen);
    if (!path) return path.error();
    if (auto written = platform::write_file_contents(*path, bytes); !written) {
        return written.error();
    }
    return text::utf8_lossy(std::filesystem::path(*path).filename().native());
}

// The task's steps; the result is the answer, an error its rejection text.
Result<std::string> run_save(const platform::CommandRequest& request,
                             const SaveLocationPrompt& prompt) {
    auto b64 = invoke::read_string_arg(request, command_name, "b64");
    if (!b64) return b64.error();
    auto name = invoke::read_string_arg(request, command_name, "name");
    if (!name) return name.error();

    auto bytes = text::base64_decode(text::trim_white_space(*b64));
    if (!bytes) return bytes.error();
    return save_bytes(*bytes, *name, prompt);
}

// The save dialog of the native dialog component, opening in the Downloads folder.
SaveLocationPrompt dialog_prompt(platform::AppHandle& app) {
    return [&app](const std::string& suggested) {
        return platform::ask_save_path(app, suggested, platform::downloads_folder());
    };
}

}  // namespace

void save_file(platform::CommandRequest request, const SaveLocationPrompt& prompt) {
    auto answer = run_save(request, prompt);
    if (answer) {
        request.reply.resolve(std::move(*answer));
    } else {
        request.reply.reject(answer.error().text);
    }
}

void save_file(platform::CommandRequest request) {
    if (!request.app) pennon::fatal("save_file called without the application handle");
    platform::AppHandle& app = *request.app;
    save_file(std::move(request), dialog_prompt(app));
}

void save_download(platform::AppHandle& app, std::vector<std::uint8_t> bytes,
                   std::string suggested_name) {
    spawn_detached([&app, bytes = std::move(bytes), name = std::move(suggested_name)] {
        const auto saved = save_bytes(bytes, name, dialog_prompt(app));
        if (!saved) write_stderr_line("the download could not be saved: " + saved.error().text);
    });
}

}  // namespace pennon::bridge
