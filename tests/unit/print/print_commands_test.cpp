// The two print commands against a recording application handle.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "print/print_dialog.h"
#include "print/print_job_scheme.h"
#include "print/print_jobs.h"
#include "print/silent_print.h"
#include "support/fake_app.h"
#include "support/recorded_answers.h"

namespace pennon::print {
namespace {

using nlohmann::json;
using testing::Answer;
using testing::call;
using testing::FakeApp;

// The job number behind a print window's label ("print-12" gives 12).
std::uint64_t job_of(const std::string& label) {
    return std::stoull(label.substr(label.find('-') + 1));
}

// "print_silent" of an application of its own for each call, so that no call waits behind
// another's window.
void print_silent(platform::CommandRequest request) {
    SilentPrints::create()->print_silent(std::move(request));
}

// Loads the silent print window's page and lets the engine finish its print.
void print_and_finish(FakeApp& app, const platform::WindowBuilder& window) {
    window.on_page_load(app, window.label, platform::PageLoadStage::Finished, window.url);
    app.run_posted();
    app.silent_prints.back().on_finished(platform::PrintOutcome::Printed);
}

TEST(PrintHtml, OpensAPrintWindowOnTheJobAndAnswersNull) {
    FakeApp app;
    const auto answers =
        call(print_html, &app, json{{"html", "<h1>فاتورة</h1>"}, {"name", "Receipt 12"}});
    ASSERT_EQ(answers, std::vector{Answer::resolve(nullptr)});
    ASSERT_EQ(app.windows.size(), 1u);
    const auto& window = app.windows[0];
    ASSERT_TRUE(window.label.starts_with("print-"));
    const std::uint64_t job = job_of(window.label);
    EXPECT_EQ(window.url, "dprint://localhost/" + std::to_string(job));
    EXPECT_EQ(window.title, "Receipt 12");
    ASSERT_TRUE(window.inner_size);
    EXPECT_EQ(window.inner_size->width, 520);
    EXPECT_EQ(window.inner_size->height, 760);
    EXPECT_FALSE(window.position);
    EXPECT_FALSE(window.centred);
    EXPECT_EQ(window.decorations, platform::Decorations::Shown);
    EXPECT_EQ(window.taskbar, platform::TaskbarEntry::Shown);
    EXPECT_EQ(window.focus, platform::FocusOnCreate::Take);
    EXPECT_EQ(window.visibility, platform::Visibility::OnScreen);
    EXPECT_EQ(window.web_process, platform::WebProcess::SharedWithPrintWindows);
    EXPECT_EQ(window.page_dialogs, platform::PageDialogs::Dismissed);
    EXPECT_EQ(window.unresponsive_process, platform::UnresponsiveProcess::Wait);
    EXPECT_EQ(window.invoke_channel, platform::InvokeChannel::Disabled);
    EXPECT_EQ(window.on_web_process_end, platform::WebProcessEnd::CloseWindow);
    EXPECT_FALSE(window.user_agent);
    EXPECT_TRUE(window.init_scripts.empty());
    EXPECT_FALSE(window.on_navigation);
    EXPECT_EQ(print_jobs().take(job), "<h1>فاتورة</h1>");
}

TEST(PrintHtml, TitleRule) {
    const struct {
        const char* name;
        const char* title;
    } cases[] = {
        {"", "طباعة"},
        {"   ", "طباعة"},
        {"\t\n\u3000\u00a0\u2028", "طباعة"},
        {"  فاتورة  ", "  فاتورة  "},
        {" x", " x"},
        {"\u200b", "\u200b"},  // zero width space is not white space
    };
    for (const auto& c : cases) {
        FakeApp app;
        ASSERT_EQ(call(print_html, &app, json{{"html", ""}, {"name", c.name}}),
                  std::vector{Answer::resolve(nullptr)});
        ASSERT_EQ(app.windows.size(), 1u);
        EXPECT_EQ(app.windows[0].title, c.title) << "name \"" << c.name << "\"";
    }
}

TEST(PrintHtml, EveryFinishedLoadOpensTheDialog) {
    FakeApp app;
    (void)call(print_html, &app, json{{"html", "x"}, {"name", ""}});
    ASSERT_EQ(app.windows.size(), 1u);
    const auto& window = app.windows[0];
    const std::string url = window.url;
    window.on_page_load(app, window.label, platform::PageLoadStage::Started, url);
    EXPECT_TRUE(app.print_dialogs.empty());
    window.on_page_load(app, window.label, platform::PageLoadStage::Finished, url);
    window.on_page_load(app, window.label, platform::PageLoadStage::Finished, url);
    EXPECT_EQ(app.print_dialogs, (std::vector<std::string>{window.label, window.label}));
    EXPECT_TRUE(app.closed.empty());
}

TEST(PrintSilent, OpensAnOffscreenWindowInThePrintProcessAndAnswersSilent) {
    FakeApp app;
    const auto answers =
        call(print_silent, &app, json{{"html", "<p>إيصال</p>"}, {"printer", "receipt"}});
    ASSERT_EQ(answers, std::vector{Answer::resolve("silent")});
    ASSERT_EQ(app.windows.size(), 1u);
    const auto& window = app.windows[0];
    ASSERT_TRUE(window.label.starts_with("sprint-"));
    const std::uint64_t job = job_of(window.label);
    EXPECT_EQ(window.url, "dprint://localhost/" + std::to_string(job));
    EXPECT_EQ(window.title, "طباعة");
    ASSERT_TRUE(window.inner_size);
    EXPECT_EQ(window.inner_size->width, 380);
    EXPECT_EQ(window.inner_size->height, 600);
    EXPECT_EQ(window.visibility, platform::Visibility::Offscreen);
    EXPECT_EQ(window.web_process, platform::WebProcess::SharedWithPrintWindows);
    EXPECT_EQ(window.page_dialogs, platform::PageDialogs::Dismissed);
    EXPECT_EQ(window.unresponsive_process, platform::UnresponsiveProcess::End);
    EXPECT_EQ(window.invoke_channel, platform::InvokeChannel::Disabled);
    EXPECT_EQ(window.on_web_process_end, platform::WebProcessEnd::CloseWindow);
    EXPECT_FALSE(window.user_agent);
    EXPECT_TRUE(window.init_scripts.empty());
    EXPECT_FALSE(window.on_navigation);
    EXPECT_EQ(print_jobs().take(job), "<p>إيصال</p>");
}

// The page-load hook prints once per finished load, on the printer named exactly as given, and
// the window closes when the engine is done.
TEST(PrintSilent, PrintsOnEachFinishedLoadAndClosesWhenDone) {
    for (const std::string printer : {"receipt", "", "  receipt ", "طابعة الكاشير"}) {
        SCOPED_TRACE("printer \"" + printer + "\"");
        FakeApp app;
        (void)call(print_silent, &app, json{{"html", "x"}, {"printer", printer}});
        ASSERT_EQ(app.windows.size(), 1u);
        const auto& window = app.windows[0];
        window.on_page_load(app, window.label, platform::PageLoadStage::Started, window.url);
        app.run_posted();
        EXPECT_TRUE(app.silent_prints.empty());

        window.on_page_load(app, window.label, platform::PageLoadStage::Finished, window.url);
        EXPECT_TRUE(app.silent_prints.empty()) << "printing waits for the event loop";
        app.run_posted();
        ASSERT_EQ(app.silent_prints.size(), 1u);
        const auto& print = app.silent_prints[0];
        EXPECT_EQ(print.label, window.label);
        EXPECT_EQ(print.settings.printer, printer);
        EXPECT_EQ(print.settings.header_and_footer, platform::HeaderAndFooter::Omitted);
        EXPECT_EQ(print.settings.backgrounds, platform::Backgrounds::Printed);
        EXPECT_EQ(print.settings.margin_top, 0);
        EXPECT_EQ(print.settings.margin_bottom, 0);
        EXPECT_EQ(print.settings.margin_left, 0);
        EXPECT_EQ(print.settings.margin_right, 0);
        EXPECT_TRUE(app.closed.empty()) << "the window stays until the print is done";

        print.on_finished(platform::PrintOutcome::Printed);
        EXPECT_EQ(app.closed, std::vector<std::string>{window.label});

        // A reload before the window went away prints again.
        window.on_page_load(app, window.label, platform::PageLoadStage::Finished, window.url);
        app.run_posted();
        EXPECT_EQ(app.silent_prints.size(), 2u);
    }
}

TEST(PrintSilent, APrintThatCannotStartClosesTheWindowAtOnce) {
    FakeApp app;
    app.print_error = "no such printer";
    (void)call(print_silent, &app, json{{"html", "x"}, {"printer", "nope"}});
    ASSERT_EQ(app.windows.size(), 1u);
    const auto& window = app.windows[0];
    window.on_page_load(app, window.label, platform::PageLoadStage::Finished, window.url);
    app.run_posted();
    EXPECT_EQ(app.silent_prints.size(), 1u);
    EXPECT_EQ(app.closed, std::vector<std::string>{window.label});
}

// A name with a NUL inside would reach the engine cut short, naming another printer.
TEST(PrintSilent, ANameWithANulPrintsNothing) {
    FakeApp app;
    (void)call(print_silent, &app, json{{"html", "x"}, {"printer", std::string("receipt\0x", 9)}});
    ASSERT_EQ(app.windows.size(), 1u);
    const auto& window = app.windows[0];
    window.on_page_load(app, window.label, platform::PageLoadStage::Finished, window.url);
    app.run_posted();
    EXPECT_TRUE(app.silent_prints.empty());
    EXPECT_EQ(app.closed, std::vector<std::string>{window.label});
}

// The silent prints of one application, as one page command.
struct OneApplication {
    FakeApp app;
    std::shared_ptr<SilentPrints> prints = SilentPrints::create();

    std::vector<Answer> print(const std::string& html) {
        return call(
            [this](platform::CommandRequest request) { prints->print_silent(std::move(request)); },
            &app, json{{"html", html}, {"printer", "r"}});
    }
};

constexpr std::size_t at_once = silent_print_windows_at_once;

// A burst opens as many windows as may be open at once; each receipt after them waits, answered,
// for a window to close, and the windows open in the order of the calls.
TEST(SilentPrints, ABurstWaitsForWindowsInCallOrder) {
    OneApplication shop;
    FakeApp& app = shop.app;
    const std::size_t count = at_once + 3;
    for (std::size_t n = 0; n < count; ++n) {
        EXPECT_EQ(shop.print("<p>" + std::to_string(n) + "</p>"),
                  std::vector{Answer::resolve("silent")});
    }
    ASSERT_EQ(app.windows.size(), at_once);
    const std::uint64_t first = job_of(app.windows[0].label);

    // Done in another order than opened: each closed window lets the next receipt in.
    print_and_finish(app, app.windows[1]);
    ASSERT_EQ(app.windows.size(), at_once + 1);
    print_and_finish(app, app.windows[0]);
    ASSERT_EQ(app.windows.size(), at_once + 2);
    // However a window goes (the end of its web process, say), its place is given on.
    app.close_window(app.windows[2].label);
    ASSERT_EQ(app.windows.size(), count);
    for (std::size_t n = 0; n < count; ++n) {
        EXPECT_EQ(app.windows[n].label, "sprint-" + std::to_string(first + n));
        // The page of a window that went is not kept.
        EXPECT_EQ(print_jobs().take(first + n), n < 3 ? "" : "<p>" + std::to_string(n) + "</p>");
    }
    // With no one waiting, a closed window frees its place for the next call.
    print_and_finish(app, app.windows[3]);
    (void)shop.print("x");
    EXPECT_EQ(app.windows.size(), count + 1);
    (void)shop.print("x");
    EXPECT_EQ(app.windows.size(), count + 1) << "every place is taken";
}

// A window whose page never finishes loading holds its place for a while only: after its turn
// the next receipt gets a window, and the slow one stays open to print when it can.
TEST(SilentPrints, ASlowReceiptHoldsBackTheOthersForItsTurnOnly) {
    OneApplication shop;
    FakeApp& app = shop.app;
    for (std::size_t n = 0; n < at_once + 2; ++n) (void)shop.print("x");
    ASSERT_EQ(app.windows.size(), at_once);
    EXPECT_EQ(app.delays, std::vector(at_once, silent_print_window_turn));

    app.run_delayed();
    ASSERT_EQ(app.windows.size(), at_once + 2);
    EXPECT_TRUE(app.closed.empty());
    // A window whose turn is over opens nothing more as it closes, and its turn does not end
    // twice; the two new windows still hold their places.
    app.close_window(app.windows[0].label);
    for (std::size_t n = 0; n < at_once; ++n) (void)shop.print("x");
    EXPECT_EQ(app.windows.size(), at_once + 2 + (at_once - 2));
}

// Windows past their turn stay open until they print, but no more than a bounded number are open:
// receipts beyond it wait for a window to close.
TEST(SilentPrints, WindowsPastTheirTurnAreBoundedToo) {
    OneApplication shop;
    FakeApp& app = shop.app;
    for (std::size_t n = 0; n < silent_print_windows_at_most + 5; ++n) (void)shop.print("x");
    for (int turn = 0; turn < 10; ++turn) app.run_delayed();
    ASSERT_EQ(app.windows.size(), silent_print_windows_at_most);
    EXPECT_TRUE(app.closed.empty());
    app.close_window(app.windows[0].label);
    app.close_window(app.windows[1].label);
    EXPECT_EQ(app.windows.size(), silent_print_windows_at_most + 2);
    for (int turn = 0; turn < 10; ++turn) app.run_delayed();
    EXPECT_EQ(app.windows.size(), silent_print_windows_at_most + 2);
}

// A waiting receipt whose window cannot be built has no call left to answer: it is dropped, page
// and all, and later receipts still get their windows.
TEST(SilentPrints, AWaitingReceiptWhoseWindowCannotOpenIsDropped) {
    OneApplication shop;
    FakeApp& app = shop.app;
    for (std::size_t n = 0; n < at_once + 2; ++n) (void)shop.print("kept");
    const std::uint64_t first = job_of(app.windows[0].label);
    app.build_error = "window with label already exists";
    app.close_window(app.windows[0].label);
    EXPECT_EQ(print_jobs().take(first + at_once), "") << "dropped";
    EXPECT_EQ(print_jobs().take(first + at_once + 1), "") << "dropped";
    app.build_error.reset();
    (void)shop.print("x");
    ASSERT_EQ(app.windows.size(), at_once + 1);
    EXPECT_EQ(app.windows.back().label, "sprint-" + std::to_string(first + at_once + 2));
}

// A receipt whose web process failed before its print was surely done is printed again once, in
// a new window ahead of the waiting receipts, with its page and printer; any other end is final.
TEST(SilentPrints, AReceiptWhoseProcessFailedIsPrintedAgainOnce) {
    using platform::PrintOutcome;
    using platform::WindowEnd;
    const struct {
        const char* name;
        std::optional<PrintOutcome> outcome;  // of a print that finished before the window went
        WindowEnd end;
        bool printed_again;
    } cases[] = {
        {"failed while loading", std::nullopt, WindowEnd::WebProcessFailed, true},
        {"failed as it printed", PrintOutcome::WebProcessEnded, WindowEnd::WebProcessFailed, true},
        {"failed after it printed", PrintOutcome::Printed, WindowEnd::WebProcessFailed, false},
        {"failed after the print failed", PrintOutcome::Failed, WindowEnd::WebProcessFailed, false},
        {"ended for not answering", std::nullopt, WindowEnd::WebProcessEndedUnanswering, false},
        {"closed", std::nullopt, WindowEnd::Closed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OneApplication shop;
        FakeApp& app = shop.app;
        (void)shop.print("<p>first</p>");
        for (std::size_t n = 1; n < at_once + 1; ++n) (void)shop.print("<p>waiting</p>");
        ASSERT_EQ(app.windows.size(), at_once);
        const platform::WindowBuilder first = app.windows[0];
        if (c.end != WindowEnd::Closed) app.process_ends[first.label] = c.end;
        if (c.outcome) {
            first.on_page_load(app, first.label, platform::PageLoadStage::Finished, first.url);
            app.run_posted();
            app.silent_prints.back().on_finished(*c.outcome);
        }
        app.close_window(first.label);
        const std::uint64_t waiting_job = job_of(app.windows[at_once - 1].label) + 1;
        if (!c.printed_again) {
            ASSERT_EQ(app.windows.size(), at_once + 1) << "the waiting one in its place";
            EXPECT_EQ(job_of(app.windows.back().label), waiting_job);
            continue;
        }
        ASSERT_EQ(app.windows.size(), at_once + 1) << "one window in its place";
        const platform::WindowBuilder& next = app.windows.back();
        EXPECT_GT(job_of(next.label), waiting_job) << "a new job, ahead of the waiting one";
        EXPECT_EQ(print_jobs().take(job_of(next.label)), "<p>first</p>");
        next.on_page_load(app, next.label, platform::PageLoadStage::Finished, next.url);
        app.run_posted();
        EXPECT_EQ(app.silent_prints.back().label, next.label);
        EXPECT_EQ(app.silent_prints.back().settings.printer, "r");
        // The second attempt is the last, and the waiting receipt goes on.
        app.process_ends[next.label] = WindowEnd::WebProcessFailed;
        app.close_window(next.label);
        ASSERT_EQ(app.windows.size(), at_once + 2);
        EXPECT_EQ(job_of(app.windows.back().label), waiting_job);
    }
}

TEST(PrintCommands, ConsecutiveCallsTakeConsecutiveNumbers) {
    FakeApp app;
    (void)call(print_silent, &app, json{{"html", "a"}, {"printer", ""}});
    (void)call(print_silent, &app, json{{"html", "b"}, {"printer", ""}});
    (void)call(print_html, &app, json{{"html", "c"}, {"name", ""}});
    ASSERT_EQ(app.windows.size(), 3u);
    const std::uint64_t first = job_of(app.windows[0].label);
    EXPECT_EQ(app.windows[1].label, "sprint-" + std::to_string(first + 1));
    EXPECT_EQ(app.windows[2].label, "print-" + std::to_string(first + 2));
    EXPECT_EQ(print_jobs().take(first), "a");
    EXPECT_EQ(print_jobs().take(first + 1), "b");
    EXPECT_EQ(print_jobs().take(first + 2), "c");
}

// A window that cannot be built rejects with the shell's text; its job stays stored.
TEST(PrintCommands, ABuildFailureRejectsAndKeepsTheJob) {
    const struct {
        void (*command)(platform::CommandRequest);
        const char* second_key;
    } commands[] = {{print_html, "name"}, {print_silent, "printer"}};
    for (const auto& c : commands) {
        FakeApp app;
        app.build_error = "window with label already exists";
        const auto answers =
            call(c.command, &app, json{{"html", "<p>kept</p>"}, {c.second_key, ""}});
        ASSERT_EQ(answers, std::vector{Answer::reject("window with label already exists")});
        // The number taken for the failed window named the stored job.
        FakeApp next;
        (void)call(c.command, &next, json{{"html", "y"}, {c.second_key, ""}});
        ASSERT_EQ(next.windows.size(), 1u);
        const std::uint64_t failed_job = job_of(next.windows[0].label) - 1;
        EXPECT_EQ(print_jobs().take(failed_job), "<p>kept</p>");
    }
}

TEST(PrintCommands, ArgumentErrorsRejectBeforeAnythingHappens) {
    const struct {
        void (*command)(platform::CommandRequest);
        const char* name;
        json args;
        const char* rejected_key;
    } cases[] = {
        {print_html, "print_html", json{{"html", 1}}, "html"},
        {print_html, "print_html", json{{"name", "x"}}, "html"},
        {print_html, "print_html", json{{"html", "x"}, {"name", nullptr}}, "name"},
        {print_silent, "print_silent", json{{"printer", "x"}}, "html"},
        {print_silent, "print_silent", json{{"html", "x"}}, "printer"},
        {print_silent, "print_silent", json{{"html", "x"}, {"printer", false}}, "printer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        FakeApp app;
        const auto answers = call(c.command, &app, c.args, c.name);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0].resolved);
        EXPECT_TRUE(answers[0].value.get<std::string>().starts_with(
            std::string("invalid args `") + c.rejected_key + "` for command `" + c.name + "`"))
            << answers[0].value;
        EXPECT_TRUE(app.windows.empty());
    }
}

// Once the store is poisoned, both commands reject and open nothing, and the scheme serves empty
// pages. The poisoned flag is process-wide and permanent, so this runs in a child process.
TEST(PrintCommandsDeathTest, APoisonedStoreRejectsEveryPrint) {
    EXPECT_EXIT(
        {
            const bool stored = insert_print_job(7, "<p>before</p>").ok();
            (void)print_jobs().with_jobs([](PrintJobStore::Jobs&) -> bool {
                throw std::runtime_error("a task failed inside");
            });
            FakeApp app;
            const auto poisoned =
                std::vector{Answer::reject("poisoned lock: another task failed inside")};
            const bool html_rejected =
                call(print_html, &app, json{{"html", "x"}, {"name", ""}}) == poisoned;
            const bool silent_rejected =
                call(print_silent, &app, json{{"html", "x"}, {"printer", ""}}) == poisoned;
            std::string body = "unset";
            serve_print_job(
                app, platform::SchemeRequest{"GET", "dprint://localhost/7", {}, {}, ""},
                platform::SchemeResponder([&](platform::SchemeResponse r) { body = r.body; }));
            std::exit(stored && html_rejected && silent_rejected && app.windows.empty() &&
                              body.empty()
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pennon::print
