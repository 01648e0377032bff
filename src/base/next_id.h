// NEXT_ID: one process-wide counter that numbers print jobs and the labels of secondary and print
// windows. Each take returns the current value and adds one; numbers start at 1.
#pragma once

#include <atomic>
#include <cstdint>

namespace pennon {

inline std::uint64_t take_next_id() {
    static std::atomic<std::uint64_t> next_id{1};
    return next_id.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace pennon
