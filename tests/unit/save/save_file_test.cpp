/*
 * Tests the save_file command end to end: arguments are parsed, b64 is trimmed and decoded, the
 * cleaned name is offered to a scripted dialog, and the chosen file URI is turned into a path and
 * written. Each run must send exactly one answer: 200 with the saved file's base name, 200 with an
 * empty string on cancel, or 400 with an error text, and nothing is written unless every earlier
 * step succeeded.
 */
#include "bridge/save_file.h"

#include "bridge/async_runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/recorded_answers.h"

namespace pennon::bridge {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the task with a scripted dialog and records what it did.
struct SaveRun {
    testing::AnswerLog log;              // every answer sent
    std::vector<std::string> suggested;  // every name the dialog was given

    void run(platform::CommandArgs args, std::optional<std::string> chosen_uri) {
        save_file(testing::make_request("save_file", std::move(args), log),
                  [&](const std::string& name) {
                      suggested.push_back(name);
                      return chosen_uri;
                  });
    }
    // The single answer: "200 <json>" or "400 <json>".
    std::string answer() {
        // Returns "none" when nothing was sent; the size check above has then already failed the
        // test.
        const std::vector<testing::RecordedAnswer> answers = log.now();
        EXPECT_EQ(answers.size(), 1u);
        if (answers.empty()) return "none";
        return std::to_string(answers[0].answer.status) + " " + answers[0].answer.body;
    }
};

class SaveFileTask : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/pennon-save-task-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }
    // No percent-encoding is applied, which works here because mkdtemp paths hold only characters
    // a URI allows as they are.
    std::string uri_of(const fs::path& path) const { return "file://" + path.string(); }
    bool folder_is_empty() const { return fs::is_empty(folder_); }
    fs::path folder_;
};

// Nothing is decoded, shown or written when the arguments or the content are wrong; each case
// gets exactly one rejection.
TEST_F(SaveFileTask, BadArgumentsAndContentAreRejectedBeforeTheDialog) {
    using nlohmann::json;
    // Argument errors name the key and command, with b64 checked before name; decode errors carry
    // base64_decode's own text. The dialog's URI points into the folder, so an empty folder
    // afterwards proves nothing got past validation.
    const std::pair<platform::CommandArgs, std::string> cases[] = {
        {json::object({{"name", "a.txt"}}),
         R"~(400 "invalid args `b64` for command `save_file`: command save_file missing required key b64")~"},
        {json::object({{"b64", "!!"}}),
         R"~(400 "invalid args `name` for command `save_file`: command save_file missing required key name")~"},
        {json::object({{"b64", 5}, {"name", 1}}),
         R"~(400 "invalid args `b64` for command `save_file`: invalid type: integer `5`, expected a string")~"},
        {json::object({{"b64", "QQ=="}, {"name", nullptr}}),
         R"~(400 "invalid args `name` for command `save_file`: invalid type: null, expected a string")~"},
        {std::vector<std::uint8_t>{1, 2},
         R"~(400 "invalid args `b64` for command `save_file`: command save_file expected a value for key b64 but the IPC call used a bytes payload")~"},
        {json::object({{"b64", "QU JD"}, {"name", "a.txt"}}),
         R"~(400 "Invalid symbol 32, offset 2.")~"},
        {json::object({{"b64", "QR=="}, {"name", "a.txt"}}),
         R"~(400 "Invalid last symbol 82, offset 1.")~"},
        {json::object({{"b64", "Q"}, {"name", "a.txt"}}), R"~(400 "Invalid input length: 1")~"},
        {json::object({{"b64", "QQ"}, {"name", "a.txt"}}), R"~(400 "Invalid padding")~"},
    };
    for (const auto& [args, answer] : cases) {
        SaveRun run;
        run.run(args, uri_of(folder_ / "never.txt"));
        EXPECT_EQ(run.answer(), answer);
        EXPECT_TRUE(run.suggested.empty()) << answer;
    }
    EXPECT_TRUE(folder_is_empty());
}

TEST_F(SaveFileTask, SavesTheDecodedBytesAndAnswersTheFileName) {
    SaveRun run;
    // The trailing newline is trimmed before decoding, the unknown extra key is ignored, and the
    // suggestion has its reserved characters replaced.
    run.run(nlohmann::json{{"b64", "QUJD\n"}, {"name", "a/b:c?.txt"}, {"extra", 1}},
            uri_of(folder_ / "report.pdf"));
    EXPECT_EQ(run.suggested, std::vector<std::string>{"a_b_c_.txt"});
    // The answer is the base name of the path the user chose, not the suggested name.
    EXPECT_EQ(run.answer(), R"~(200 "report.pdf")~");
    EXPECT_EQ(read_file(folder_ / "report.pdf"), "ABC");
}

TEST_F(SaveFileTask, AnArabicNameAndPathPassUnchanged) {
    const std::string name = "\xD9\x81\xD8\xA7\xD8\xAA\xD9\x88\xD8\xB1\xD8\xA9 1.pdf";
    SaveRun run;
    run.run(nlohmann::json{{"b64", "QQ=="}, {"name", name}},
            uri_of(folder_) + "/%D9%81%D8%A7%D8%AA%D9%88%D8%B1%D8%A9%201.pdf");
    EXPECT_EQ(run.suggested, std::vector<std::string>{name});
    EXPECT_EQ(run.answer(), "200 \"" + name + "\"");
    EXPECT_EQ(read_file(folder_ / name), "A");
}

TEST_F(SaveFileTask, AFileNameThatIsNotUtf8IsAnsweredWithReplacementCharacters) {
    SaveRun run;
    // %FF decodes to a lone 0xFF byte kept as-is in the file name on disk, while the answer
    // replaces it with U+FFFD.
    run.run(nlohmann::json{{"b64", "QQ=="}, {"name", "x"}}, uri_of(folder_) + "/r%FFport.txt");
    EXPECT_EQ(run.answer(), "200 \"r\xEF\xBF\xBDport.txt\"");
    EXPECT_EQ(read_file(folder_ / "r\xFFport.txt"), "A");
}

TEST_F(SaveFileTask, AllBlankContentSavesAnEmptyFile) {
    SaveRun run;
    // Content that trims to nothing decodes to zero bytes, and that still creates the file.
    run.run(nlohmann::json{{"b64", " \n"}, {"name", ""}}, uri_of(folder_ / "empty.txt"));
    EXPECT_EQ(run.suggested, std::vector<std::string>{""});
    EXPECT_EQ(run.answer(), R"~(200 "empty.txt")~");
    EXPECT_TRUE(fs::exists(folder_ / "empty.txt"));
    EXPECT_EQ(fs::file_size(folder_ / "empty.txt"), 0u);
}

TEST_F(SaveFileTask, CancellingAnswersAnEmptyNameAndWritesNothing) {
    SaveRun run;
    // Cancelling is not an error: it resolves with an empty name.
    run.run(nlohmann::json{{"b64", "QUJD"}, {"name", "a.txt"}}, std::nullopt);
    EXPECT_EQ(run.answer(), R"~(200 "")~");
    EXPECT_TRUE(folder_is_empty());
}

TEST_F(SaveFileTask, FailuresAfterTheDialogAreRejectedWithTheirTexts) {
    // Each failure comes after the dialog: a non-file URI, a missing parent folder, and a URI
    // naming the folder itself.
    const std::pair<std::string, std::string> cases[] = {
        {"sftp://host/home/user/a.txt", R"~(400 "URL is not a valid path")~"},
        {uri_of(folder_ / "missing" / "a.txt"),
         R"~(400 "No such file or directory (os error 2)")~"},
        {uri_of(folder_), R"~(400 "Is a directory (os error 21)")~"},
    };
    for (const auto& [uri, answer] : cases) {
        SaveRun run;
        run.run(nlohmann::json{{"b64", "QUJD"}, {"name", "a.txt"}}, uri);
        EXPECT_EQ(run.answer(), answer) << uri;
    }
    EXPECT_TRUE(folder_is_empty());
}

// A save whose dialog step fails by an exception is still answered, once, with a rejection, and
// nothing is written.
TEST_F(SaveFileTask, ASaveWhoseTaskThrowsIsStillAnswered) {
    // The promise carries the answer out of the reply callback so the test can wait for it with a
    // time limit.
    std::promise<platform::InvokeAnswer> answered;
    auto answer = answered.get_future();
    platform::CommandRequest request{
        "save_file",
        nlohmann::json{{"b64", "QUJD"}, {"name", "a.txt"}},
        nullptr,
        "main",
        platform::CommandReply([&](platform::InvokeAnswer a) { answered.set_value(std::move(a)); }),
        {}};
    ::testing::internal::CaptureStderr();
    // The throw escapes save_file, so the rejection checked below comes from spawn_command
    // wrapping the task; stderr is captured around it and discarded to keep any printed failure
    // out of the test log.
    spawn_command(std::move(request), [](platform::CommandRequest call) {
        save_file(std::move(call), [](const std::string&) -> std::optional<std::string> {
            throw std::runtime_error("the dialog could not be reached");
        });
    });
    // A ten-second bound turns a missing answer into a failure instead of a hung test.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ::testing::internal::GetCapturedStderr();
    const platform::InvokeAnswer got = answer.get();
    EXPECT_EQ(got.status, 400);
    EXPECT_EQ(got.body,
              R"("internal error in command save_file: the dialog could not be reached")");
    EXPECT_TRUE(folder_is_empty());
}

}  // namespace
}  // namespace pennon::bridge
