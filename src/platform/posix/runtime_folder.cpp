/*
 * Picks the folder for per-login files: XDG_RUNTIME_DIR when it is absolute, otherwise a per-user
 * folder under /tmp. That folder must pass ensure_private_folder, which creates it if missing and
 * checks owner and mode through an opened descriptor.
 */
#include "platform/posix/runtime_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/os_error.h"
#include "platform/posix/unique_fd.h"

namespace pennon::platform {

Result<std::string> runtime_folder(std::string_view identifier) {
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    // A relative or empty XDG_RUNTIME_DIR is ignored rather than treated as an error, and the
    // variable's folder is returned without the privacy check.
    if (runtime_dir != nullptr && runtime_dir[0] == '/') return std::string(runtime_dir);

    std::string fallback = "/tmp/";
    fallback += identifier;
    fallback += '-';
    // With identifier "app" and effective uid 1000, the fallback is "/tmp/app-1000".
    fallback += std::to_string(::geteuid());
    if (Result<void> checked = ensure_private_folder(fallback); !checked) return checked.error();
    return fallback;
}

Result<void> ensure_private_folder(const std::string& path) {
    // EEXIST is accepted because the folder may already exist; its real mode is checked below
    // rather than trusting mkdir's 0700.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return fail("cannot create the folder " + path + ": " + os_error_text(errno));
    }
    // Opened without following a link, and checked through the descriptor, so that what is
    // checked is what was opened.
    UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return fail("cannot open the folder " + path + ": " + os_error_text(errno));
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0) {
        return fail("cannot inspect the folder " + path + ": " + os_error_text(errno));
    }
    // Any group or other bit fails the check: for mode 0750, 0750 & 077 is 050.
    if (status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        return fail("the folder " + path + " is not private to this user");
    }
    return {};
}

}  // namespace pennon::platform
