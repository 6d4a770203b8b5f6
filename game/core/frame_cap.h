// The frame-rate cap: when the next frame may begin, so a fast display does not make the game run faster.
#pragma once

#include <cstdint>

namespace zarvo {

class FrameCap {
public:
    // `maxFrameRate` 0 (or any value outside the cap range of common/controls_rules.h) leaves the pace to the display.
    // A cap at or above `refreshRate` changes nothing either: it only ever lowers the rate. A refresh rate of 0 is
    // unknown.
    FrameCap(int32_t maxFrameRate, int32_t refreshRate);

    bool Active() const { return m_intervalNs > 0; }
    int64_t IntervalNs() const { return m_intervalNs; }

    // Called once a frame has been shown, with the monotonic time in nanoseconds: how long to wait before
    // the next frame. Frames keep a steady pace; after falling behind by a whole interval the pace starts
    // again from now, so a stall is never made up by a burst of frames.
    int64_t WaitNs(int64_t nowNs);

private:
    int64_t m_intervalNs = 0;
    bool m_started = false;
    int64_t m_nextNs = 0;
};

}  // namespace zarvo
