// The private "dprint" scheme: each print window loads its job's page from it, and the first
// request for a job's page takes the job out of PRINT_JOBS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/window_shell.h"
#include "url/url.h"

namespace pennon::print {

inline constexpr std::string_view print_job_scheme = "dprint";

// The URL of a job's page, in the form the engine reaches the "dprint" scheme:
// "dprint://localhost/{job}". Fails with the URL parser's text.
Result<url::Url> print_job_url(std::uint64_t job);

// The job number a page path names: leading "/" removed, then an optional "+" and one or more
// decimal digits up to 18446744073709551615; 0 for anything else.
std::uint64_t job_number_from_path(std::string_view path);

// The label of the print window made for a job: "print-{job}" for the print dialog's window,
// "sprint-{job}" for a silent print's.
enum class PrintWindowKind { Dialog, Silent };
std::string print_window_label(PrintWindowKind kind, std::uint64_t job);

// The handler of the "dprint" scheme: status 200, "Content-Type: text/html; charset=utf-8" and the
// job's HTML, or an empty body when the path names no stored job. Only a request of the print
// window made for the job takes it: every other request (another window, a frame of another
// page, a receipt's own script asking for another job) gets the empty page and leaves the job
// in the store.
void serve_print_job(platform::AppHandle& app, platform::SchemeRequest request,
                     platform::SchemeResponder responder);

}  // namespace pennon::print
