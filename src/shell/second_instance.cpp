/*
 * Answers a repeated launch by restoring and focusing the window labelled "main", if one exists.
 */
#include "shell/second_instance.h"

namespace pennon::shell {

void on_second_instance(platform::AppHandle& app, std::vector<std::string> /*args*/,
                        std::string /*cwd*/) {
    const std::string label = "main";
    if (!app.has_window(label)) return;
    app.unminimize_and_focus(label);
}

}  // namespace pennon::shell
