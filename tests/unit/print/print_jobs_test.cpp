/*
 * Exercises PrintJobStore: take hands out a stored job and removes it, and a closure that throws
 * inside with_jobs poisons the store so every later insert, take and with_jobs call fails without
 * touching the jobs.
 */
#include "print/print_jobs.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pennon::print {
namespace {

TEST(PrintJobStore, TakeRemovesTheJob) {
    PrintJobStore store;
    EXPECT_EQ(store.take(1), "");  // before the first insert the map does not exist
    ASSERT_TRUE(store.insert(1, "one").ok());
    ASSERT_TRUE(store.insert(2, "two").ok());
    EXPECT_EQ(store.take(1), "one");
    EXPECT_EQ(store.take(1), "");
    EXPECT_EQ(store.take(2), "two");
}

TEST(PrintJobStore, AnExceptionInsideTheLockPoisonsItForGood) {
    PrintJobStore store;
    ASSERT_TRUE(store.insert(1, "kept").ok());
    const auto failed = store.with_jobs(
        [](PrintJobStore::Jobs&) -> int { throw std::runtime_error("failed inside"); });
    EXPECT_FALSE(failed.has_value());

    // Two rounds show the poisoned state is permanent: the first failed call does not reset it,
    // and job 1, inserted before the throw, stays unreachable.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto inserted = store.insert(2, "<p>late</p>");
        ASSERT_FALSE(inserted.ok());
        EXPECT_EQ(inserted.error().text, "poisoned lock: another task failed inside");
        EXPECT_EQ(store.take(1), "");
        bool ran = false;
        EXPECT_FALSE(store.with_jobs([&](PrintJobStore::Jobs&) { return ran = true; }));
        EXPECT_FALSE(ran);
    }
}

}  // namespace
}  // namespace pennon::print
