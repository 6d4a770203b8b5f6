// A simulated link around any transport: each packet sent goes out `delayMs` later, plus up to `jitterMs`
// drawn for each one (inputs may then overtake each other), and `lossPercent` of them are lost. A lost input is gone; a
// lost reliable packet arrives after a resend and holds back the reliable ones behind it, as a reliable channel does.
#pragma once

#include "core/clock.h"
#include "transport.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <random>

namespace zarvo::net {

class LinkShaper final : public Transport {
public:
    // What one resend costs beyond the round trip: the resend timer never fires at once.
    static constexpr int64_t ResendSlackMs = 20;

    LinkShaper(std::unique_ptr<Transport> inner, const Clock& clock, int32_t delayMs, int32_t lossPercent,
               uint32_t seed);

    void Send(Channel channel, std::span<const uint8_t> bytes) override;
    void Service(std::vector<TransportEvent>& events, int waitMs) override;
    void Close() override;
    void DropPeer() override;
    bool Redial() override;
    bool Connected() const override { return m_inner->Connected(); }
    // What this side holds back comes on top of what the inner link measures; the other side's own
    // shaping, if any, it cannot see.
    int64_t RoundTripMs() const override;
    uint64_t BytesSent() const override { return m_sent; }
    uint64_t BytesReceived() const override { return m_inner->BytesReceived(); }

    // From now on: what is sent later is held back this long (what is held already keeps its time).
    void SetDelayMs(int32_t delayMs);
    void SetLossPercent(int32_t lossPercent);
    void SetJitterMs(int32_t jitterMs);

    Transport& Inner() { return *m_inner; }
    uint64_t InputsLost() const { return m_inputsLost; }
    uint64_t ReliableResends() const { return m_resends; }

private:
    struct Held {
        int64_t dueMs;
        Channel channel;
        std::vector<uint8_t> bytes;
    };
    bool Lost();
    void Release(int64_t nowMs);

    std::unique_ptr<Transport> m_inner;
    const Clock& m_clock;
    int32_t m_delayMs;
    int32_t m_lossPercent;
    int32_t m_jitterMs = 0;
    std::mt19937 m_rng;
    std::deque<Held> m_held[ChannelCount];
    int64_t m_lastReliableDue = 0;
    uint64_t m_sent = 0;
    uint64_t m_inputsLost = 0;
    uint64_t m_resends = 0;
};

}  // namespace zarvo::net
