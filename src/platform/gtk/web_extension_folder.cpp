/*
 * Finds the extension folder by reading the /proc/self/exe link and trying lib/pennonry under the
 * executable's folder, then under that folder's parent; the first holding a regular extension file
 * wins, and the failure lists every file tried.
 */
#include "platform/gtk/web_extension_folder.h"

#include <glib.h>

#include "platform/gtk/gobject_ref.h"

namespace pennon::platform::gtk {

Result<std::string> web_extension_folder() {
    GCharPtr executable(g_file_read_link("/proc/self/exe", nullptr));
    if (!executable) return fail("the program cannot find its own executable");
    GCharPtr own_folder(g_path_get_dirname(executable.get()));
    GCharPtr parent_folder(g_path_get_dirname(own_folder.get()));
    std::string tried;
    // For /opt/x/bin/app this tries /opt/x/bin/lib/pennonry, then /opt/x/lib/pennonry.
    for (const char* base : {own_folder.get(), parent_folder.get()}) {
        GCharPtr folder(g_build_filename(base, "lib", "pennonry", nullptr));
        GCharPtr file(g_build_filename(folder.get(), web_extension_file, nullptr));
        if (g_file_test(file.get(), G_FILE_TEST_IS_REGULAR)) return std::string(folder.get());
        tried += tried.empty() ? "" : ", ";
        tried += file.get();
    }
    return fail("the web process extension is missing (looked for " + tried + ")");
}

}  // namespace pennon::platform::gtk
