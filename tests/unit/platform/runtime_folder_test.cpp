/*
 * Checks ensure_private_folder on real temporary folders: it creates a missing folder, or accepts
 * an existing one only when it is a real directory owned by this user with mode 0700. It also
 * checks that runtime_folder uses an absolute XDG_RUNTIME_DIR and otherwise a folder under /tmp
 * named with the effective user id. Each test works inside a fresh mkdtemp folder that TearDown
 * removes whole.
 */
#include "platform/posix/runtime_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace pennon::platform {
namespace {

namespace fs = std::filesystem;

class PrivateFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pennon-folder-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so pattern then holds the created folder's path.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

TEST_F(PrivateFolder, CreatesOrAcceptsOnlyAFolderOfTheUsersOwn) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;  // makes what is found at the path
        bool accepted;
    };
    // mkdir's mode is reduced by the umask, which is why the world-writable case sets 0777 again
    // with chmod after creating the folder.
    const Case cases[] = {
        {"missing: created", [](const fs::path&) {}, true},
        {"existing, mode 0700", [](const fs::path& p) { ::mkdir(p.c_str(), 0700); }, true},
        {"existing, mode 0755", [](const fs::path& p) { ::mkdir(p.c_str(), 0755); }, false},
        {"existing, writable by all",
         [](const fs::path& p) {
             ::mkdir(p.c_str(), 0700);
             ::chmod(p.c_str(), 0777);
         },
         false},
        {"a link to a private folder",
         [this](const fs::path& p) {
             ::mkdir((root_ / "target").c_str(), 0700);
             // The link points at a folder that is itself private, so a refusal shows that the
             // link itself is rejected, not its target.
             fs::create_symlink(root_ / "target", p);
         },
         false},
        {"a file", [](const fs::path& p) { std::ofstream(p) << "x"; }, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own path under root_, so earlier cases cannot leave anything in the
        // way.
        const fs::path path = root_ / ("case-" + std::to_string(n++));
        c.prepare(path);
        const Result<void> result = ensure_private_folder(path.string());
        EXPECT_EQ(result.ok(), c.accepted) << c.name;
        if (result.ok()) {
            struct stat status {};
            // lstat rather than stat, so an accepted path must itself be the directory and not a
            // link to one.
            ASSERT_EQ(::lstat(path.c_str(), &status), 0);
            EXPECT_TRUE(S_ISDIR(status.st_mode)) << c.name;
            EXPECT_EQ(status.st_mode & 0777, 0700u) << c.name;
        }
    }
}

TEST_F(PrivateFolder, RefusesAFolderOfAnotherUser) {
    // Giving a folder to another owner with chown needs root, so without it the test is skipped
    // rather than failing.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    const fs::path path = root_ / "squatted";
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
    const Result<void> result = ensure_private_folder(path.string());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, "the folder " + path.string() + " is not private to this user");
}

TEST_F(PrivateFolder, RuntimeFolderIsXdgRuntimeDirWhenAbsolute) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copies the value now, because the setenv calls below may invalidate the pointer getenv
    // returned.
    const std::string kept = saved != nullptr ? saved : "";

    ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    EXPECT_EQ(runtime_folder("a.b.desktop").value(), root_.string());

    // A relative path counts as unset: the checked fallback in /tmp is used.
    const std::string fallback = "/tmp/pennon.unit.test-" + std::to_string(::geteuid());
    // An empty value is treated like a relative one and also leads to the fallback.
    for (const char* value : {"relative/dir", ""}) {
        ::setenv("XDG_RUNTIME_DIR", value, 1);
        EXPECT_EQ(runtime_folder("pennon.unit.test").value(), fallback) << value;
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(runtime_folder("pennon.unit.test").value(), fallback);
    // The fallback lies outside root_, so TearDown would not remove it.
    fs::remove_all(fallback);

    // Restores the caller's value only when there was one; otherwise the variable stays unset as
    // left above.
    if (saved != nullptr) ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
}

}  // namespace
}  // namespace pennon::platform
