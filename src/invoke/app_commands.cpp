// The app family: what the application is (name, version, identifier, the shell's version) and
// what this platform offers (bundle type, several windows, application event listeners).
#include <string>

#include "config/app_context.h"
#include "config/command_key.h"
#include "invoke/command_families.h"
#include "platform/window_shell.h"

namespace pennon::invoke {
namespace {

std::string version_text(const text::SemVer& version) {
    std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                       std::to_string(version.patch);
    if (!version.pre_release.empty()) text += "-" + version.pre_release;
    if (!version.build.empty()) text += "+" + version.build;
    return text;
}

}  // namespace

bool handle_app_command(platform::CommandRequest request) {
    const std::string_view command = request.command;
    const config::AppContext& context = request.app->context();
    if (command == "name") {
        request.reply.resolve(context.package.name);
    } else if (command == "version" || command == config::shell_version_command) {
        // The window shell is built with the program and carries its version.
        request.reply.resolve(version_text(context.package.version));
    } else if (command == "identifier") {
        request.reply.resolve(context.settings.identity.identifier);
    } else if (command == "bundle_type") {
        // The shell does not know how the program was packaged.
        request.reply.resolve(nullptr);
    } else if (command == "supports_multiple_windows") {
        request.reply.resolve(true);
    } else if (command == "register_listener" || command == "remove_listener") {
        request.reply.reject("application event listeners are not available on this platform");
    } else {
        return false;
    }
    return true;
}

}  // namespace pennon::invoke
