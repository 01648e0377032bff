/*
 * Stores the page before forming its URL, so a poisoned store fails first and no URL is made for
 * an unstored job.
 */
#include "print/print_window.h"

#include <utility>

#include "print/print_job_scheme.h"
#include "print/print_jobs.h"

namespace pennon::print {

Result<url::Url> store_print_job(std::uint64_t job, std::string html) {
    if (auto stored = insert_print_job(job, std::move(html)); !stored) {
        return stored.error();
    }
    return print_job_url(job);
}

}  // namespace pennon::print
