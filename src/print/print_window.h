// What the two print commands share: the window title and storing the job behind its page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "url/url.h"

namespace pennon::print {

// "Printing": the title of every silent print window, and of a dialog print window whose page
// names no title.
inline constexpr std::string_view print_window_title = "طباعة";

// Stores `html` as job `job` and gives the URL of its page. When the URL cannot be formed the job
// stays stored.
Result<url::Url> store_print_job(std::uint64_t job, std::string html);

}  // namespace pennon::print
