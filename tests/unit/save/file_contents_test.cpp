/*
 * Tests write_file_contents in a scratch folder under /tmp: new files get 0666 minus the umask,
 * replaced files keep mode, owner and group and hold exactly the new bytes, symbolic links are
 * written through and FIFOs are written in place. A failure leaves the old file and no extra entry
 * in the folder, and errors read as the system message followed by "(os error N)".
 */
#include "platform/file_contents.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace pennon::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_file(const fs::path& path, std::string_view contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

// Each test gets its own mkdtemp folder; TearDown first gives every directory owner rwx back,
// since one test locks a directory to 0555 and remove_all could not delete inside it otherwise.
class WriteFileContents : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/pennon-save-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
            if (entry.is_directory()) {
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
            }
        }
        fs::remove_all(folder_);
    }
    // The folder's entries other than `except`: a save leaves no temporary file behind.
    std::vector<std::string> leftovers(const std::string& except) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            if (entry.path().filename() != except) names.push_back(entry.path().filename());
        }
        return names;
    }
    fs::path folder_;
};

TEST_F(WriteFileContents, CreatesANewFileWithTheUsualPermissions) {
    const fs::path target = folder_ / "new.bin";
    // Seven bytes including a NUL and 0xFF, built with an explicit length so the NUL is not taken
    // as the end of the string.
    const std::string data("\0\x01\xFFtext", 7);
    ASSERT_TRUE(write_file_contents(target, bytes_of(data)).ok());
    EXPECT_EQ(read_file(target), data);
    // The umask can only be read by setting it, so it is set to 0 and at once restored to the
    // returned value.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0666 & ~mask));
    EXPECT_TRUE(leftovers("new.bin").empty());
}

TEST_F(WriteFileContents, ReplacesALongerFileWithExactlyTheNewBytesAndKeepsItsMode) {
    const fs::path target = folder_ / "old.txt";
    // The old content is longer than the new, so any bytes left past the third would show up as a
    // failed truncation.
    put_file(target, "a much longer old content\n");
    fs::permissions(target, fs::perms(0640));
    ASSERT_TRUE(write_file_contents(target, bytes_of("new")).ok());
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    EXPECT_TRUE(leftovers("old.txt").empty());
}

// The replaced file keeps its owner and group where the process may set them: as root, any
// owner; as anyone else, a group of their own.
TEST_F(WriteFileContents, AReplacedFileKeepsItsOwnerAndGroup) {
    const fs::path target = folder_ / "shared.txt";
    put_file(target, "old");
    // Only root may give a file to another user, so root uses arbitrary ids while anyone else uses
    // their own effective ids, which an owner may set.
    const bool privileged = ::geteuid() == 0;
    const uid_t owner = privileged ? 4321 : ::geteuid();
    const gid_t group = privileged ? 8765 : ::getegid();
    ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
    fs::permissions(target, fs::perms(0604));
    ASSERT_TRUE(write_file_contents(target, bytes_of("new")).ok());
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_gid, group);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    EXPECT_EQ(read_file(target), "new");
}

TEST_F(WriteFileContents, EmptyContentMakesAnEmptyFile) {
    const fs::path target = folder_ / "empty";
    put_file(target, "old");
    ASSERT_TRUE(write_file_contents(target, {}).ok());
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(WriteFileContents, WritesThroughASymbolicLink) {
    const fs::path real = folder_ / "real.txt";
    const fs::path link = folder_ / "link.txt";
    put_file(real, "old old old");
    fs::create_symlink(real, link);
    ASSERT_TRUE(write_file_contents(link, bytes_of("new")).ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(real), "new");
}

// The fault this guards against: a save that fails halfway must not cost the user the file they
// chose to replace. A file-size limit makes the write fail after a short write.
TEST_F(WriteFileContents, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    const fs::path target = folder_ / "keep.txt";
    put_file(target, "precious");
    // 64 KiB is well over the 1000-byte limit set below, so the write stops part way.
    const std::vector<std::uint8_t> big(64 * 1024, 'x');

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignoring it makes
    // the write fail with an error instead.
    const auto saved_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The limit and the handler are restored before any assertion, since a failing ASSERT returns
    // early and would leave them in place for later tests.
    auto written = write_file_contents(target, big);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, saved_handler);

    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().text, "File too large (os error 27)");
    EXPECT_EQ(read_file(target), "precious");
    EXPECT_TRUE(leftovers("keep.txt").empty());
}

TEST_F(WriteFileContents, ErrorsCarryTheSystemMessageAndNumber) {
    const fs::path directory = folder_ / "sub";
    fs::create_directory(directory);
    // A directory as target, a missing parent folder, and a parent path running through a name
    // that does not exist each give their own system message.
    const std::pair<fs::path, std::string> cases[] = {
        {directory, "Is a directory (os error 21)"},
        {folder_ / "missing" / "x.txt", "No such file or directory (os error 2)"},
        {folder_ / "sub" / "x.txt" / "y", "No such file or directory (os error 2)"},
    };
    for (const auto& [path, text] : cases) {
        auto written = write_file_contents(path, bytes_of("data"));
        ASSERT_FALSE(written.ok()) << path;
        EXPECT_EQ(written.error().text, text) << path;
    }
}

// Root writes anywhere, so these run only for an ordinary user.
TEST_F(WriteFileContents, PermissionDeniedLeavesTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    const fs::path locked = folder_ / "locked";
    fs::create_directory(locked);
    put_file(locked / "old.txt", "old");
    // 0555 lets the directory be listed and entered but not changed, so neither a new file nor a
    // replacement can be created in it; readonly.txt sits in a writable folder but lacks the write
    // bit itself.
    fs::permissions(locked, fs::perms(0555));
    put_file(folder_ / "readonly.txt", "old");
    fs::permissions(folder_ / "readonly.txt", fs::perms(0444));

    for (const fs::path& path :
         {locked / "new.txt", locked / "old.txt", folder_ / "readonly.txt"}) {
        auto written = write_file_contents(path, bytes_of("new"));
        ASSERT_FALSE(written.ok()) << path;
        EXPECT_EQ(written.error().text, "Permission denied (os error 13)") << path;
    }
    EXPECT_EQ(read_file(locked / "old.txt"), "old");
    EXPECT_EQ(read_file(folder_ / "readonly.txt"), "old");
    EXPECT_FALSE(fs::exists(locked / "new.txt"));
}

// A pipe cannot be replaced by a file: it is written in place and stays a pipe.
TEST_F(WriteFileContents, WritesIntoAPipeInPlace) {
    const fs::path pipe = folder_ / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO blocks until the other end is opened too, so the reader runs on its own
    // thread while the write proceeds here.
    std::thread reader([&] { received = read_file(pipe); });
    auto written = write_file_contents(pipe, bytes_of("through the pipe"));
    reader.join();
    ASSERT_TRUE(written.ok()) << written.error().text;
    EXPECT_EQ(received, "through the pipe");
    // The path is still a FIFO afterwards, so no temporary file was renamed over it.
    EXPECT_TRUE(fs::is_fifo(pipe));
}

}  // namespace
}  // namespace pennon::platform
