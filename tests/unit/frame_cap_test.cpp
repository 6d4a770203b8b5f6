// The frame-rate cap: when it applies, and the pace of frames it gives.
#include "core/frame_cap.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarvo {
namespace {

constexpr int64_t Ms = 1'000'000;

TEST(FrameCap, AppliesOnlyWhenItLowersTheRate) {
    const struct {
        int32_t cap, refresh;
        int64_t interval;
    } cases[] = {
        {0, 60, 0},
        {0, 0, 0},
        {60, 60, 0},
        {144, 60, 0},
        {61, 60, 0},
        {59, 60, 16'949'152},
        {60, 144, 16'666'666},
        {60, 0, 16'666'666},
        {40, 0, 25'000'000},
        {1000, 0, Ms},
        {1000, 1001, Ms},
        {39, 0, 0},
        {30, 0, 0},
        {1001, 0, 0},
        {-5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cap << " on " << c.refresh << " Hz");
        const FrameCap cap(c.cap, c.refresh);
        EXPECT_EQ(cap.Active(), c.interval > 0);
        EXPECT_EQ(cap.IntervalNs(), c.interval);
    }
}

// Runs frames that take `workNs` each, waiting as the cap says; returns when each frame began.
std::vector<int64_t> FrameStarts(FrameCap& cap, const std::vector<int64_t>& workNs) {
    std::vector<int64_t> starts;
    int64_t now = 5 * Ms;
    for (int64_t work : workNs) {
        starts.push_back(now);
        now += work;
        const int64_t wait = cap.WaitNs(now);
        EXPECT_GE(wait, 0);
        now += wait;
    }
    return starts;
}

TEST(FrameCap, FastFramesArePacedAtTheCap) {
    FrameCap cap(100, 144);
    const std::vector<int64_t> starts = FrameStarts(cap, std::vector<int64_t>(201, 2 * Ms));
    // 200 frame intervals of 10 ms, after the first frame that only starts the pace.
    EXPECT_EQ(starts.back() - starts[1], 199 * 10 * Ms);
    for (size_t i = 2; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], 10 * Ms) << i;
}

TEST(FrameCap, ASlightlyLateFrameIsMadeUpAndAStallIsNot) {
    FrameCap cap(100, 0);
    // Frames of 2 ms, one of 14 ms (4 ms late), then one of 50 ms (a stall), then 2 ms again.
    const std::vector<int64_t> starts =
        FrameStarts(cap, {2 * Ms, 2 * Ms, 14 * Ms, 2 * Ms, 2 * Ms, 50 * Ms, 2 * Ms, 2 * Ms});
    const std::vector<int64_t> gaps = {starts[2] - starts[1], starts[3] - starts[2], starts[4] - starts[3],
                                       starts[5] - starts[4], starts[6] - starts[5], starts[7] - starts[6]};
    EXPECT_EQ(gaps[0], 10 * Ms);
    EXPECT_EQ(gaps[1], 14 * Ms);
    EXPECT_EQ(gaps[2], 6 * Ms) << "the next frame keeps the pace";
    EXPECT_EQ(gaps[3], 10 * Ms);
    EXPECT_EQ(gaps[4], 50 * Ms) << "the stall itself";
    EXPECT_EQ(gaps[5], 10 * Ms) << "no burst after a stall";
}

TEST(FrameCap, OffNeverWaits) {
    FrameCap cap(0, 60);
    for (int64_t now = 0; now < 100 * Ms; now += Ms) EXPECT_EQ(cap.WaitNs(now), 0);
}

}  // namespace
}  // namespace zarvo
