#include "platform/file_contents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <variant>

#include "platform/os_error.h"
#include "platform/posix/unique_fd.h"

namespace pennon::platform {

namespace {

// The opened file, or the errno of the failure.
std::variant<UniqueFd, int> open_retrying(const std::string& path, int flags, mode_t mode) {
    for (;;) {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
        if (fd >= 0) return std::variant<UniqueFd, int>(std::in_place_index<0>, fd);
        if (errno != EINTR) return errno;
    }
}

Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        if (written == 0) return fail("failed to write whole buffer");
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

// Create or truncate, write, close: for entries that cannot be replaced by another file.
Result<void> write_in_place(const std::string& path, std::span<const std::uint8_t> bytes) {
    auto opened = open_retrying(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (const int* code = std::get_if<int>(&opened)) return os_error(*code);
    auto& file = std::get<UniqueFd>(opened);
    if (auto written = write_all(file.get(), bytes); !written) return written;
    return file.close();
}

// The file that writing through `path` would reach: the final target of a symbolic link, the
// path itself otherwise (also when the link dangles).
std::string resolve_links(const std::string& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

std::string temporary_name_beside(const std::string& target) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".pennon-save-%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    return (std::filesystem::path(target).parent_path() / name).string();
}

struct TemporaryFile {
    UniqueFd file;
    std::string path;
};

// A new, empty file in the folder of `target`, under a name nobody else uses.
Result<TemporaryFile> create_temporary_beside(const std::string& target) {
    for (int attempt = 1;; ++attempt) {
        std::string path = temporary_name_beside(target);
        auto opened = open_retrying(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (auto* file = std::get_if<UniqueFd>(&opened)) {
            return TemporaryFile{std::move(*file), std::move(path)};
        }
        const int code = std::get<int>(opened);
        if (code != EEXIST || attempt == 100) return os_error(code);
    }
}

// What the new file takes over from the file it replaces.
struct Ownership {
    uid_t owner;
    gid_t group;
    mode_t permissions;
};

// Gives the file the old file's owner and group as far as the process may: both (a privileged
// process), else the group alone (a group the user belongs to), else neither. Changing the owner
// clears set-user-ID bits, so the permission bits are set afterwards.
Result<void> take_over(int fd, const Ownership& old) {
    if (::fchown(fd, old.owner, old.group) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), old.group);
    }
    if (::fchmod(fd, old.permissions) != 0) return os_error(errno);
    return {};
}

// Fills the temporary file and puts it in the target's place.
Result<void> fill_and_replace(TemporaryFile& temporary, const std::string& target,
                              const std::optional<Ownership>& old,
                              std::span<const std::uint8_t> bytes) {
    if (old) {
        if (auto taken = take_over(temporary.file.get(), *old); !taken) return taken;
    }
    if (auto written = write_all(temporary.file.get(), bytes); !written) return written;
    if (auto closed = temporary.file.close(); !closed) return closed;
    if (::rename(temporary.path.c_str(), target.c_str()) != 0) return os_error(errno);
    return {};
}

}  // namespace

Result<void> write_file_contents(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string target = resolve_links(path);
    struct stat status;
    const bool exists = ::stat(target.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) return write_in_place(target, bytes);
    // Refuse what truncating the old file would have refused (a read-only file, for one).
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        return os_error(errno);
    }

    auto temporary = create_temporary_beside(target);
    if (!temporary) return temporary.error();
    const auto old = exists ? std::optional<Ownership>(Ownership{status.st_uid, status.st_gid,
                                                                 status.st_mode & 07777})
                            : std::nullopt;
    auto replaced = fill_and_replace(*temporary, target, old, bytes);
    if (!replaced) ::unlink(temporary->path.c_str());
    return replaced;
}

}  // namespace pennon::platform
