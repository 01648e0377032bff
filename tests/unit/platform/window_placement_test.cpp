/*
 * Checks centred_position against a table of work areas, logical window sizes and scales. The
 * expected position is half the leftover physical space, truncated toward zero and divided by the
 * scale. Where the origin is off zero the scale is 1, and the origin is simply added: -1920 +
 * (1920-1280)/2 gives -1600. A zero scale behaves as 1.
 */
#include "platform/window_placement.h"

#include <gtest/gtest.h>

namespace pennon::platform {
namespace {

// One row of the table: the work area is in physical pixels, the window and the expected position
// are in logical units, and name labels a failing row.
struct CentringCase {
    const char* name;
    PhysicalRect work_area;
    LogicalSize window;
    double scale;
    LogicalPosition expected;
};

TEST(CentredPosition, FollowsTheWorkAreaInPhysicalPixels) {
    const CentringCase cases[] = {
        {"full HD, scale 1", {0, 0, 1920, 1040}, {1280, 820}, 1.0, {320, 110}},
        {"odd leftover truncates", {0, 0, 1365, 767}, {1280, 820}, 1.0, {42, -26}},
        // 1280 x 820 at 1.25 is 1600 x 1025 physical: (1920-1600)/2 = 160, (1040-1025)/2 = 7.
        {"scale 1.25", {0, 0, 1920, 1040}, {1280, 820}, 1.25, {128, 5.6}},
        // 1920 x 1230 physical: (2560-1920)/2 = 320, (1400-1230)/2 = 85.
        {"scale 1.5", {0, 0, 2560, 1400}, {1280, 820}, 1.5, {320.0 / 1.5, 85.0 / 1.5}},
        {"scale 2", {0, 0, 3840, 2080}, {1280, 820}, 2.0, {320, 110}},
        // 1100 x 760 at 1.25: 1375 x 950; (1366-1375)/2 = -4 (toward zero, not -5), (728-950)/2 =
        // -111.
        {"larger than the work area", {0, 0, 1366, 728}, {1100, 760}, 1.25, {-3.2, -88.8}},
        {"work area left of the origin", {-1920, 0, 1920, 1080}, {1280, 820}, 1.0, {-1600, 130}},
        {"work area above the origin", {100, -1000, 1600, 900}, {1280, 820}, 1.0, {260, -960}},
        {"panel at the top", {0, 27, 1920, 1053}, {1280, 820}, 1.0, {320, 143}},
        {"unknown scale counts as 1", {0, 0, 1920, 1080}, {1280, 820}, 0.0, {320, 130}},
    };
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so 7 / 1.25 matches the literal 5.6
    // and 320.0 / 1.5 matches itself however it rounds.
    for (const auto& c : cases) {
        const LogicalPosition got = centred_position(c.work_area, c.window, c.scale);
        EXPECT_DOUBLE_EQ(got.x, c.expected.x) << c.name;
        EXPECT_DOUBLE_EQ(got.y, c.expected.y) << c.name;
    }
}

}  // namespace
}  // namespace pennon::platform
