// The printer list and the cash drawer against a recording spooler.
#include "print/printer_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/recorded_answers.h"

namespace pennon::print {
namespace {

using nlohmann::json;
using testing::Answer;
using testing::call;

// Everything the fake spooler and its printers did, in call order: names opened, document names
// and bytes sent, and how many printer handles were destroyed.
struct SpoolerLog {
    std::vector<std::string> opened;
    std::vector<std::string> documents;
    std::vector<std::vector<std::uint8_t>> data;
    int closed = 0;
};

// A spooler printer whose destructor stands for closing it; it records each document even when
// told to refuse it, so a test can see what was attempted.
class FakePrinter final : public platform::SpoolerPrinter {
  public:
    FakePrinter(SpoolerLog& log, bool accepts) : log_(log), accepts_(accepts) {}
    ~FakePrinter() override { ++log_.closed; }

    Result<void> send_raw_document(std::string_view name,
                                   std::span<const std::uint8_t> data) override {
        log_.documents.emplace_back(name);
        log_.data.emplace_back(data.begin(), data.end());
        if (!accepts_) {
            return fail("document refused");
        }
        return {};
    }

  private:
    SpoolerLog& log_;
    bool accepts_;
};

class FakeSpooler final : public platform::Spooler {
  public:
    Result<std::vector<std::string>> printer_names() override {
        if (names_error) {
            return fail("Service unavailable (0x00000503)");
        }
        return names;
    }
    Result<std::unique_ptr<platform::SpoolerPrinter>> open_printer(
        const std::string& name) override {
        log.opened.push_back(name);
        if (open_error) {
            return fail(*open_error);
        }
        return std::unique_ptr<platform::SpoolerPrinter>(
            std::make_unique<FakePrinter>(log, accepts_documents));
    }
    std::optional<std::string> default_printer_name() override { return std::nullopt; }

    std::vector<std::string> names;
    bool names_error = false;
    std::optional<std::string> open_error;
    bool accepts_documents = true;
    SpoolerLog log;
};

// Runs list_printers through the recording harness with a null payload under its own command name
// and returns every answer it sent; kick does the same for drawer.
std::vector<Answer> list(FakeSpooler& spooler, platform::CommandArgs args = json::object()) {
    return call([&](platform::CommandRequest r) { list_printers(std::move(r), spooler); }, nullptr,
                std::move(args), "list_printers");
}
std::vector<Answer> kick(FakeSpooler& spooler, platform::CommandArgs args) {
    return call([&](platform::CommandRequest r) { drawer(std::move(r), spooler); }, nullptr,
                std::move(args), "drawer");
}

// The list keeps the spooler's order, duplicates, non-ASCII and empty names untouched, and a
// spooler failure resolves to an empty array instead of rejecting.
TEST(ListPrinters, NamesInTheSpoolersOrderAndNeverARejection) {
    FakeSpooler spooler;
    spooler.names = {"zeta", "receipt", "طابعة الكاشير", "receipt", ""};
    EXPECT_EQ(
        list(spooler),
        std::vector{Answer::resolve(json{"zeta", "receipt", "طابعة الكاشير", "receipt", ""})});
    // Arguments play no part.
    EXPECT_EQ(list(spooler, std::vector<std::uint8_t>{1, 2}), list(spooler));

    FakeSpooler empty;
    EXPECT_EQ(list(empty), std::vector{Answer::resolve(json::array())});
    // The names set here are never returned because printer_names fails first, so an empty array
    // proves the error was swallowed rather than the list being empty.
    FakeSpooler failing;
    failing.names = {"receipt"};
    failing.names_error = true;
    EXPECT_EQ(list(failing), std::vector{Answer::resolve(json::array())});
}

TEST(Drawer, SendsTheKickAsOneRawDocumentToThePrinterNamedExactly) {
    // Names with surrounding spaces are passed to open_printer exactly as given; only an all-blank
    // name is treated as missing.
    for (const std::string name : {"drawer-queue", " drawer-queue ", "طابعة الكاشير"}) {
        FakeSpooler spooler;
        EXPECT_EQ(kick(spooler, json{{"printer", name}}), std::vector{Answer::resolve(nullptr)});
        EXPECT_EQ(spooler.log.opened, std::vector{name});
        EXPECT_EQ(spooler.log.documents, std::vector<std::string>{"Pennonry"});
        // The drawer command is a single fixed byte sequence sent as one document, and the printer
        // handle is closed exactly once afterwards.
        EXPECT_EQ(spooler.log.data,
                  (std::vector<std::vector<std::uint8_t>>{{0x1B, 0x70, 0x00, 0x19, 0xFA}}));
        EXPECT_EQ(spooler.log.closed, 1);
    }
}

TEST(Drawer, ABlankNameAsksForAPrinterWithoutCallingTheSpooler) {
    // Blank includes Unicode white space such as ideographic, no-break and em spaces, not just
    // ASCII; each is rejected before open_printer is reached.
    for (const char* name : {"", " ", "\t\r\n", "\u3000\u00a0\u2003"}) {
        FakeSpooler spooler;
        EXPECT_EQ(kick(spooler, json{{"printer", name}}),
                  std::vector{Answer::reject("اختار الطابعة")});
        EXPECT_TRUE(spooler.log.opened.empty());
    }
}

TEST(Drawer, Failures) {
    {
        SCOPED_TRACE("the printer cannot be opened: the spooler's own text");
        FakeSpooler spooler;
        // The spooler's open error text reaches the caller unchanged, no document is sent, and no
        // printer handle exists to close.
        spooler.open_error = "The printer or class does not exist. (0x00000406)";
        EXPECT_EQ(kick(spooler, json{{"printer", "nope"}}),
                  std::vector{Answer::reject("The printer or class does not exist. (0x00000406)")});
        EXPECT_TRUE(spooler.log.documents.empty());
        EXPECT_EQ(spooler.log.closed, 0);
    }
    {
        SCOPED_TRACE("the document is refused: closed once, our own text");
        FakeSpooler spooler;
        // A refused document is rejected with the command's own fixed text rather than the
        // spooler's, and the handle is still closed once.
        spooler.accepts_documents = false;
        EXPECT_EQ(kick(spooler, json{{"printer", "receipt"}}),
                  std::vector{Answer::reject("ما قدرنا نبعت للطابعة")});
        EXPECT_EQ(spooler.log.closed, 1);
    }
    {
        SCOPED_TRACE("argument errors");
        FakeSpooler spooler;
        // A missing key, a non-string value and a key differing only in case all fail argument
        // parsing; the message prefix names the key and the command.
        for (const json& args : {json::object(), json{{"printer", 5}}, json{{"Printer", "x"}}}) {
            const auto answers = kick(spooler, args);
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_FALSE(answers[0].resolved);
            EXPECT_TRUE(answers[0].value.get<std::string>().starts_with(
                "invalid args `printer` for command `drawer`"));
        }
        EXPECT_TRUE(spooler.log.opened.empty());
    }
}

// spooler_error_text appends the code as eight uppercase hex digits in parentheses after a space,
// so 0x0406 gives "(0x00000406)"; an empty message leaves only the code, and no code leaves only
// the message.
TEST(SpoolerErrorText, MessageAndCode) {
    const struct {
        const char* message;
        std::optional<std::uint32_t> code;
        const char* text;
    } cases[] = {
        {"The printer or class does not exist.", 0x0406,
         "The printer or class does not exist. (0x00000406)"},
        {"Forbidden", 0x80070005, "Forbidden (0x80070005)"},
        {"", 0x0503, "0x00000503"},
        {"", 0, "0x00000000"},
        {"No such file or directory", std::nullopt, "No such file or directory"},
        {"لا توجد طابعة", 0xABCDEF, "لا توجد طابعة (0x00ABCDEF)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::spooler_error_text(c.message, c.code), c.text);
    }
}

}  // namespace
}  // namespace pennon::print
