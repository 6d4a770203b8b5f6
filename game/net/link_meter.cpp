// Round trips from echoed stamps, loss from packet numbers, the other's timeline from its own report.
#include "link_meter.h"

#include "shared_timeline.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace zarvo::net {

namespace {
// Packets in one count of the loss.
constexpr uint32_t LossSpan = 100;
// Each packet moves the estimate of the other's start this far towards what it says.
constexpr double StartGain = 1.0 / 16;
}  // namespace

int32_t DelayForLink(int64_t roundTripMs, int64_t spreadMs) {
    const int64_t way = std::clamp<int64_t>(roundTripMs, 0, 60 * MaxDelay) / 2 +
                        std::clamp<int64_t>(spreadMs, 0, 30 * MaxDelay) + FrameAllowanceMs;
    const int64_t d = (way + MoveIntervalMs - 1) / MoveIntervalMs;
    return static_cast<int32_t>(std::clamp<int64_t>(d, MinDelay, MaxDelay));
}

void LinkMeter::Stamp(InputRun& run, int64_t nowMs, int64_t timelineMs) {
    run.packet = ++m_sent;
    // Never 0, which says "nothing to echo".
    run.sentMs = static_cast<uint32_t>(nowMs - m_originMs) + 1;
    run.echoMs = m_theirStamp;
    run.echoAgeMs =
        m_theirStamp == 0 ? 0 : static_cast<uint16_t>(std::clamp<int64_t>(nowMs - m_theirStampAtMs, 0, 60000));
    run.timelineMs = static_cast<int32_t>(std::clamp<int64_t>(timelineMs, INT32_MIN, INT32_MAX));
}

void LinkMeter::Took(const InputRun& run, int64_t nowMs) {
    // The inputs channel drops what comes out of order; anything older is a replay.
    if (run.packet <= m_newestPacket) return;
    if (m_countFrom == 0) m_countFrom = run.packet;
    m_newestPacket = run.packet;
    ++m_counted;
    const uint32_t span = m_newestPacket - m_countFrom + 1;
    if (span >= LossSpan) {
        m_lossPercent = static_cast<int32_t>(100 * (span - std::min(m_counted, span)) / span);
        m_countFrom = m_newestPacket + 1;
        m_counted = 0;
    }

    m_theirStamp = run.sentMs;
    m_theirStampAtMs = nowMs;
    if (run.echoMs != 0) {
        const int64_t mine = static_cast<uint32_t>(nowMs - m_originMs) + 1;
        const int64_t rtt = mine - static_cast<int64_t>(run.echoMs) - run.echoAgeMs;
        if (rtt >= 0 && rtt <= LongestRoundTripMs) {
            m_rtts.push_back(rtt);
            if (m_rtts.size() > Samples) m_rtts.pop_front();
        }
    }
    if (m_rtts.empty()) return;
    const double start = static_cast<double>(nowMs - RoundTripMs() / 2 - run.timelineMs);
    m_otherStartMs = m_otherStartMs ? *m_otherStartMs + (start - *m_otherStartMs) * StartGain : start;
}

int64_t LinkMeter::RoundTripMs() const {
    if (m_rtts.empty()) return 0;
    // The newest samples: a round trip that changes is followed within half a second.
    std::vector<int64_t> recent(m_rtts.end() - static_cast<std::ptrdiff_t>(std::min(m_rtts.size(), RecentSamples)),
                                m_rtts.end());
    std::nth_element(recent.begin(), recent.begin() + static_cast<std::ptrdiff_t>(recent.size() / 2), recent.end());
    return recent[recent.size() / 2];
}

int64_t LinkMeter::SpreadMs() const {
    if (m_rtts.size() < 2) return 0;
    // How far one round trip lies from the one before, at the 95th percentile, halved for one way: a step of
    // the link is one such difference, jitter many.
    std::vector<int64_t> steps;
    for (std::size_t i = 1; i < m_rtts.size(); ++i) steps.push_back(std::abs(m_rtts[i] - m_rtts[i - 1]));
    std::sort(steps.begin(), steps.end());
    return steps[(steps.size() - 1) * 95 / 100] / 2;
}

std::optional<int32_t> LinkMeter::DelayWanted(int64_t slackMs) const {
    if (!Measured()) return std::nullopt;
    return DelayForLink(RoundTripMs() + 2 * slackMs, SpreadMs());
}

std::optional<int64_t> LinkMeter::OtherAheadMs(int64_t startMs) const {
    if (!m_otherStartMs) return std::nullopt;
    return startMs - static_cast<int64_t>(*m_otherStartMs);
}

}  // namespace zarvo::net
