// The link as the input stream shows it: round trip, jitter and loss measured from every input packet, the
// delay they call for, and how far the other side's timeline is from this one's.
#pragma once

#include "wire.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace zarvo::net {

// What a frame adds to the way of the keys: they go out, and are looked at, only when a frame runs.
inline constexpr int64_t FrameAllowanceMs = 10;

// D = ceil((rtt / 2 + spread + 10 ms) / 30 ms), from 1 to 10: the keys' way, its jitter and a frame, within
// D ticks. The game and the driver both choose by it.
int32_t DelayForLink(int64_t roundTripMs, int64_t spreadMs);

class LinkMeter {
public:
    // Round trips kept: about two seconds of packets.
    static constexpr std::size_t Samples = 64;
    // The newest of them, for the usual round trip.
    static constexpr std::size_t RecentSamples = 16;
    // Fewer than this say nothing yet.
    static constexpr std::size_t FewestSamples = 16;
    // A sample beyond this is not a round trip of this link.
    static constexpr int64_t LongestRoundTripMs = 10000;

    explicit LinkMeter(int64_t nowMs) : m_originMs(nowMs) {}

    // The timing fields of an input packet about to go out; `timelineMs` is how far this side's timeline
    // has gone.
    void Stamp(InputRun& run, int64_t nowMs, int64_t timelineMs);
    // An input packet of the other side, taken.
    void Took(const InputRun& run, int64_t nowMs);

    bool Measured() const { return m_rtts.size() >= FewestSamples; }
    // The usual round trip (the median of the newest samples) and its jitter one way (half the 95th
    // percentile of the differences between one sample and the next); 0 before any sample.
    int64_t RoundTripMs() const;
    int64_t SpreadMs() const;
    // Input packets of the other side lost on the way, in percent of the last hundred or so.
    int32_t LossPercent() const { return m_lossPercent; }
    // What the link calls for, with `slackMs` more on its way; nothing until Measured().
    std::optional<int32_t> DelayWanted(int64_t slackMs = 0) const;
    // How far the other side's timeline is ahead of one that began at `startMs` on this side's clock
    // (negative: behind), from its packets and half the round trip; nothing before the first packet.
    std::optional<int64_t> OtherAheadMs(int64_t startMs) const;

private:
    int64_t m_originMs;
    uint32_t m_sent = 0;
    // The other side's newest stamp and when it came.
    uint32_t m_theirStamp = 0;
    int64_t m_theirStampAtMs = 0;
    std::deque<int64_t> m_rtts;
    // Packets counted for the loss: the first number of the count, how many came.
    uint32_t m_countFrom = 0;
    uint32_t m_newestPacket = 0;
    uint32_t m_counted = 0;
    int32_t m_lossPercent = 0;
    // Where the other side's timeline began, on this side's clock, smoothed.
    std::optional<double> m_otherStartMs;
};

}  // namespace zarvo::net
