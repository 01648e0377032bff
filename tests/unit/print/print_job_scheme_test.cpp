/*
 * Tests the dprint scheme that hands a stored print job's HTML to its print window. print_job_url
 * builds the address, job_number_from_path reads the number back, and serve_print_job answers a
 * request by taking the job from print_jobs. Each test stores jobs with insert_print_job and
 * serves requests through a FakeApp and a responder that captures the answer. Only the job's own
 * window takes it, and only once; every other request gets an empty HTML page with the same status
 * and header.
 */
#include "print/print_job_scheme.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "print/print_jobs.h"
#include "support/fake_app.h"

namespace pennon::print {
namespace {

using testing::FakeApp;

// A request as the engine makes it for a view; by default that of the job's own print window.
platform::SchemeResponse serve(const std::string& url, const std::string& label = "print-5") {
    // The responder only stores the response; if serve_print_job never answers, the expectation
    // fails and an empty default response is returned so the caller's checks still run.
    FakeApp app;
    std::optional<platform::SchemeResponse> answer;
    platform::SchemeRequest request;
    request.method = "GET";
    request.url = url;
    request.webview_label = label;
    serve_print_job(app, std::move(request),
                    platform::SchemeResponder([&](platform::SchemeResponse r) { answer = r; }));
    EXPECT_TRUE(answer.has_value()) << "no answer for " << url;
    return answer.value_or(platform::SchemeResponse{});
}

// Every answer, even for an unknown or already taken job, is a 200 with exactly one Content-Type
// header; only the body differs.
void expect_html_page(const platform::SchemeResponse& response, const std::string& body) {
    EXPECT_EQ(response.status, 200);
    ASSERT_EQ(response.headers.size(), 1u);
    EXPECT_EQ(response.headers[0].first, "Content-Type");
    EXPECT_EQ(response.headers[0].second, "text/html; charset=utf-8");
    EXPECT_EQ(response.body, body);
}

TEST(PrintJobScheme, JobUrlIsTheEngineFormOfTheScheme) {
    const auto url = print_job_url(7);
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->href(), "dprint://localhost/7");
    EXPECT_EQ(url->path(), "/7");
    // The largest uint64_t still forms a URL, with all its digits written out.
    EXPECT_EQ(print_job_url(18446744073709551615u)->href(),
              "dprint://localhost/18446744073709551615");
}

// A result of 0 means no job, so "/0" reads the same as a malformed path. Leading slashes, one
// plus sign and leading zeros are accepted; a minus, a second plus, spaces, a percent escape, a
// trailing slash or a value past the uint64_t maximum give 0.
TEST(PrintJobScheme, PathRule) {
    const struct {
        const char* path;
        std::uint64_t job;
    } cases[] = {
        {"/5", 5},
        {"//5", 5},
        {"/+5", 5},
        {"/0005", 5},
        {"5", 5},
        {"/18446744073709551615", 18446744073709551615u},
        {"/5/", 0},
        {"/-5", 0},
        {"/5a", 0},
        {"/%35", 0},
        {"/", 0},
        {"", 0},
        {"/0", 0},
        {"/+", 0},
        {"/-", 0},
        {"/++5", 0},
        {"/ 5", 0},
        {"/5 ", 0},
        {"/18446744073709551616", 0},
        {"/99999999999999999999999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(job_number_from_path(c.path), c.job) << "path " << c.path;
    }
}

// The whole handler over the engine's URLs: each request that names job 5 takes it.
TEST(PrintJobScheme, RequestUrlsThatNameAJob) {
    const struct {
        const char* url;
        bool names_job_5;
    } cases[] = {
        {"dprint://localhost/5", true},
        {"dprint://localhost//5", true},
        {"dprint://localhost/+5", true},
        {"dprint://localhost/0005", true},
        {"dprint://localhost/5?copy=2", true},
        {"dprint://localhost/5#top", true},
        {"dprint://localhost/5/", false},
        {"dprint://localhost/-5", false},
        {"dprint://localhost/5a", false},
        {"dprint://localhost/%35", false},
        {"dprint://localhost/", false},
        {"dprint://localhost", false},
        {"dprint://localhost/0", false},
        {"dprint://localhost/18446744073709551616", false},
        {"not a url", false},
    };
    // The query and the fragment are not part of the path, so "/5?copy=2" still names job 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The job is stored afresh each round, so a case that does not name it finds it still
        // there and a case that does finds it gone.
        ASSERT_TRUE(insert_print_job(5, "<p>five</p>").ok());
        expect_html_page(serve(c.url), c.names_job_5 ? "<p>five</p>" : "");
        // Clears job 5 whether or not serve took it, so no round depends on the one before.
        print_jobs().take(5);
    }
}

TEST(PrintJobScheme, EachJobIsServedOnceThenAnEmptyPage) {
    const std::string html = "<p dir=\"rtl\">فاتورة رقم ١٢ — Total 7.50</p>";
    ASSERT_TRUE(insert_print_job(41, html).ok());
    ASSERT_TRUE(insert_print_job(42, "<p>other</p>").ok());
    expect_html_page(serve("dprint://localhost/41", "sprint-41"), html);
    // The second request finds the job already taken and gets an empty page; adding a query string
    // does not bring it back.
    expect_html_page(serve("dprint://localhost/41", "sprint-41"), "");
    expect_html_page(serve("dprint://localhost/41?again=1", "sprint-41"), "");
    // Another job is untouched by the first one's requests.
    expect_html_page(serve("dprint://localhost/42", "print-42"), "<p>other</p>");
}

// An empty stored page and a missing job give the same empty body.
TEST(PrintJobScheme, AnEmptyJobServesAnEmptyPage) {
    ASSERT_TRUE(insert_print_job(43, "").ok());
    expect_html_page(serve("dprint://localhost/43", "print-43"), "");
}

// Dialog windows take "print-" and silent ones "sprint-", followed by the decimal job number.
TEST(PrintJobScheme, PrintWindowLabels) {
    EXPECT_EQ(print_window_label(PrintWindowKind::Dialog, 7), "print-7");
    EXPECT_EQ(print_window_label(PrintWindowKind::Silent, 18446744073709551615u),
              "sprint-18446744073709551615");
}

// Only the print window made for job 5 takes it; every other view gets the empty page and the
// job stays for its own window.
TEST(PrintJobScheme, OnlyTheJobsOwnPrintWindowTakesIt) {
    const char* others[] = {
        "",           // a view the shell does not know
        "main",       // a frame or a script of an application window
        "w-5",
        "print-4",    // another job's window, e.g. a receipt's own script
        "sprint-6",
        "print-05",   // the number written otherwise
        "print-5 ",
        "Print-5",
        "xprint-5",
        "print-",
        "sprint-",
    };
    // Stored once for the whole loop: since no label in the list takes it, sprint-5 still finds
    // the page afterwards.
    ASSERT_TRUE(insert_print_job(5, "<p>five</p>").ok());
    for (const char* label : others) {
        SCOPED_TRACE(label);
        expect_html_page(serve("dprint://localhost/5", label), "");
    }
    expect_html_page(serve("dprint://localhost/5", "sprint-5"), "<p>five</p>");

    // A job number taken before can be stored again; print-6 gets nothing while print-5 takes it,
    // so either kind of window with the matching number qualifies.
    ASSERT_TRUE(insert_print_job(5, "<p>again</p>").ok());
    expect_html_page(serve("dprint://localhost/5", "print-6"), "");
    expect_html_page(serve("dprint://localhost/5", "print-5"), "<p>again</p>");
}

}  // namespace
}  // namespace pennon::print
