// The first window size: whole multiples of the field within 90 % of the desktop.
#include "core/first_window.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

TEST(FirstWindowSize, Table) {
    const struct {
        int32_t fw, fh, dw, dh;
        WindowSize expected;
    } cases[] = {
        {800, 600, 1920, 1080, {800, 600}},
        {640, 480, 1920, 1080, {1280, 960}},
        {640, 480, 3840, 2160, {2560, 1920}},
        {1024, 768, 1024, 768, {921, 690}},   // the field alone is too big: scaled down, rounded down
        {90, 90, 200, 200, {180, 180}},       // 2x is exactly 90 %
        {90, 90, 199, 200, {90, 90}},         // 2x is 0.9 pixel too wide
        {100, 50, 1000, 200, {300, 150}},     // the height decides
        {1024, 768, 800, 600, {720, 540}},    // too big, same shape: 90 % on both sides
        {1024, 768, 1000, 2000, {900, 675}},  // too big, the width decides
        {1024, 768, 2000, 500, {600, 450}},   // too big, the height decides
        {16384, 16384, 4, 4, {3, 3}},         // the smallest desktops still give a window
        {16384, 1, 1, 1, {1, 1}},
        {800, 600, 0, 1080, {800, 600}},  // desktop unknown
        {800, 600, 1920, -1, {800, 600}},
        {16384, 16384, INT32_MAX, INT32_MAX, {16384 * 117964, 16384 * 117964}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fw << "x" << c.fh << " on " << c.dw << "x" << c.dh);
        const WindowSize got = FirstWindowSize(c.fw, c.fh, c.dw, c.dh);
        EXPECT_EQ(got.Width, c.expected.Width);
        EXPECT_EQ(got.Height, c.expected.Height);
    }
}

TEST(FirstWindowSize, AlwaysFitsAndKeepsTheFieldsShapeWhenScaled) {
    for (int32_t dw = 100; dw <= 4000; dw += 37) {
        for (int32_t dh = 100; dh <= 3000; dh += 41) {
            const WindowSize w = FirstWindowSize(800, 600, dw, dh);
            ASSERT_LE(int64_t{w.Width} * 10, int64_t{dw} * 9);
            ASSERT_LE(int64_t{w.Height} * 10, int64_t{dh} * 9);
            ASSERT_GE(w.Width, 1);
            if (w.Width >= 800) {
                ASSERT_EQ(w.Width % 800, 0);
                ASSERT_EQ(w.Width / 800, w.Height / 600);
                // The next multiple would not fit.
                const int32_t k = w.Width / 800 + 1;
                ASSERT_TRUE(int64_t{k} * 8000 > int64_t{dw} * 9 || int64_t{k} * 6000 > int64_t{dh} * 9);
            } else {
                ASSERT_NEAR(w.Width * 3.0, w.Height * 4.0, 4.0);
            }
        }
    }
}

}  // namespace
}  // namespace zarvo
