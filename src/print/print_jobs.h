// PRINT_JOBS: the HTML texts of print pages, kept in memory under their job numbers from the print
// command that stores them until the first request for their page takes them out.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/result.h"

namespace pennon::print {

inline constexpr std::string_view poisoned_lock_text = "poisoned lock: another task failed inside";

// A mutex with a poisoned flag around an optional map of jobs. An operation that leaves the
// locked section by an exception poisons the store, and it stays poisoned for the rest of the run;
// the lock can still be taken, and each operation decides what a poisoned store means to it.
class PrintJobStore {
  public:
    // Absent until the first insert creates it.
    using Jobs = std::optional<std::map<std::uint64_t, std::string>>;

    // Runs `operation(jobs)` with the lock held and returns its result, or nothing when the store
    // was poisoned before (the operation does not run) or the operation throws (which poisons it).
    template <typename Operation>
    auto with_jobs(Operation&& operation)
        -> std::optional<std::invoke_result_t<Operation&, Jobs&>> {
        std::lock_guard lock(mutex_);
        if (poisoned_) {
            return std::nullopt;
        }
        try {
            return operation(jobs_);
        } catch (...) {
            poisoned_ = true;
            return std::nullopt;
        }
    }

    // Stores `html` under `job`, creating the map when it is absent. Fails with
    // `poisoned_lock_text` and stores nothing when the store is poisoned.
    Result<void> insert(std::uint64_t job, std::string html);
    // Removes the job and gives its text; "" when there is no such job or the store is poisoned.
    std::string take(std::uint64_t job);
    // The job's text, left in the store; "" when there is no such job or the store is poisoned.
    std::string copy(std::uint64_t job);

  private:
    std::mutex mutex_;
    bool poisoned_ = false;
    Jobs jobs_;
};

// The process-wide store.
PrintJobStore& print_jobs();

// Stores a print command's page in the process-wide store.
Result<void> insert_print_job(std::uint64_t job, std::string html);

}  // namespace pennon::print
