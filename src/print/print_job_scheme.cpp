/*
 * Maps print jobs to dprint URLs and back, names the print windows, and serves each job's page
 * once. A request is answered from the store only when its path names a nonzero job and it comes
 * from a view labelled for that job.
 */
#include "print/print_job_scheme.h"

#include <charconv>
#include <string>
#include <string_view>
#include <utility>

#include "print/print_jobs.h"

namespace pennon::print {

Result<url::Url> print_job_url(std::uint64_t job) {
    std::string text(print_job_scheme);
    text += "://localhost/";
    text += std::to_string(job);
    return url::Url::parse(text);
}

std::uint64_t job_number_from_path(std::string_view path) {
    // Every leading slash is dropped, so "//7" and "/7" both name job 7.
    while (path.starts_with('/')) {
        path.remove_prefix(1);
    }
    if (path.starts_with('+')) {
        path.remove_prefix(1);
    }
    // from_chars reads digits only (no sign, no blanks) and reports an overflow.
    std::uint64_t job = 0;
    const auto [end, error] = std::from_chars(path.data(), path.data() + path.size(), job);
    // Example: "/+12" gives 12, while "/12x", "/-3", "+", an empty path and any value past the
    // 64-bit range all give 0.
    if (path.empty() || error != std::errc() || end != path.data() + path.size()) {
        return 0;
    }
    return job;
}

std::string print_window_label(PrintWindowKind kind, std::uint64_t job) {
    return (kind == PrintWindowKind::Dialog ? "print-" : "sprint-") + std::to_string(job);
}

namespace {

bool made_for_job(std::string_view webview_label, std::uint64_t job) {
    return webview_label == print_window_label(PrintWindowKind::Dialog, job) ||
           webview_label == print_window_label(PrintWindowKind::Silent, job);
}

}  // namespace

void serve_print_job(platform::AppHandle&, platform::SchemeRequest request,
                     platform::SchemeResponder responder) {
    // The path without its query, not percent-decoded; an empty path counts as "/".
    std::uint64_t job = 0;
    if (const auto url = url::Url::parse(request.url)) {
        const std::string path = url->path();
        job = job_number_from_path(path.empty() ? std::string_view("/") : std::string_view(path));
    }
    platform::SchemeResponse response;
    response.status = 200;
    response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    // Job 0 is excluded because the parser returns 0 for every path it rejects.
    if (job != 0 && made_for_job(request.webview_label, job)) {
        // take removes the job, so a second request from the same window, such as a reload, gets
        // an empty body.
        response.body = print_jobs().take(job);
    }
    responder.respond(std::move(response));
}

}  // namespace pennon::print
