/*
 * Checks local_path_of: a file URI with an empty host or localhost becomes its path with percent
 * escapes decoded to raw bytes, while other schemes, other hosts, relative or empty text and an
 * opaque file: form all fail with one fixed message.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/save_dialog.h"

namespace pennon::platform {
namespace {

TEST(LocalPathOf, AcceptsLocalFileUrisOnly) {
    const std::pair<std::string, std::string> paths[] = {
        {"file:///home/user/Downloads/report.pdf", "/home/user/Downloads/report.pdf"},
        {"file:///tmp/a%20b%3F.txt", "/tmp/a b?.txt"},
        {"file://localhost/tmp/x", "/tmp/x"},
        {"file:///tmp/%D8%AA.txt", "/tmp/\xD8\xAA.txt"},
    };
    for (const auto& [uri, path] : paths) {
        auto local = local_path_of(uri);
        ASSERT_TRUE(local.ok()) << uri;
        EXPECT_EQ(*local, path);
    }
    for (const std::string uri : {"sftp://host/home/x.txt", "file://otherhost/tmp/x",
                                  "smb://server/share/x", "relative/x", "", "file:relative"}) {
        auto local = local_path_of(uri);
        ASSERT_FALSE(local.ok()) << uri;
        EXPECT_EQ(local.error().text, "URL is not a valid path");
    }
}

}  // namespace
}  // namespace pennon::platform
