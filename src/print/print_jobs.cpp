/*
 * Implements the job store's operations, each as a lambda run through with_jobs under the store's
 * lock. An empty optional result means the store is poisoned or the operation threw.
 */
#include "print/print_jobs.h"

#include <utility>

namespace pennon::print {

Result<void> PrintJobStore::insert(std::uint64_t job, std::string html) {
    const auto inserted = with_jobs([&](Jobs& jobs) {
        if (!jobs) {
            jobs.emplace();
        }
        (*jobs)[job] = std::move(html);
        // The lambda returns true only so that with_jobs has a value to wrap; nullopt then means
        // the insert did not happen.
        return true;
    });
    if (!inserted) {
        return fail(std::string(poisoned_lock_text));
    }
    return {};
}

std::string PrintJobStore::take(std::uint64_t job) {
    auto html = with_jobs([&](Jobs& jobs) -> std::string {
        if (!jobs) {
            return {};
        }
        const auto entry = jobs->find(job);
        if (entry == jobs->end()) {
            return {};
        }
        // Moving the text out before erasing the entry avoids copying it.
        std::string text = std::move(entry->second);
        jobs->erase(entry);
        return text;
    });
    return html ? std::move(*html) : std::string();
}

std::string PrintJobStore::copy(std::uint64_t job) {
    auto html = with_jobs([&](Jobs& jobs) -> std::string {
        if (!jobs) {
            return {};
        }
        const auto entry = jobs->find(job);
        return entry == jobs->end() ? std::string() : entry->second;
    });
    return html ? std::move(*html) : std::string();
}

PrintJobStore& print_jobs() {
    // This function-local static is built once, on the first call, and is shared by every caller
    // in the process.
    static PrintJobStore store;
    return store;
}

Result<void> insert_print_job(std::uint64_t job, std::string html) {
    return print_jobs().insert(job, std::move(html));
}

}  // namespace pennon::print
