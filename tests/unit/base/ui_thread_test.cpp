// The UI thread's checks: each passes on its own side and ends the process, naming the caller's
// place, on the other.
#include "base/ui_thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace pennon {
namespace {

void on_another_thread(void (*body)()) {
    std::thread(body).join();
}

TEST(UiThreadDeathTest, EachCheckEndsTheProcessOnTheWrongSide) {
    claim_ui_thread();
    EXPECT_TRUE(on_ui_thread());
    expect_ui_thread();
    on_another_thread([] {
        EXPECT_FALSE(on_ui_thread());
        expect_off_ui_thread();
    });

    EXPECT_DEATH(on_another_thread([] { expect_ui_thread(); }),
                 "panicked at .*ui_thread_test.cpp:[0-9]+:[0-9]+:\ncalled off the UI thread");
    EXPECT_DEATH(expect_off_ui_thread(),
                 "panicked at .*ui_thread_test.cpp:[0-9]+:[0-9]+:\ncalled on the UI thread");
}

}  // namespace
}  // namespace pennon
