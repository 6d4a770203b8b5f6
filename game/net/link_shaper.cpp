// Delay and loss for the packets one side sends.
#include "link_shaper.h"

#include "core/errors.h"

#include <algorithm>

namespace zarvo::net {

// The clock is kept by reference and must outlive the shaper.
LinkShaper::LinkShaper(std::unique_ptr<Transport> inner, const Clock& clock, int32_t delayMs, int32_t lossPercent,
                       uint32_t seed)
    : m_inner(std::move(inner)), m_clock(clock), m_delayMs(delayMs), m_lossPercent(lossPercent), m_rng(seed) {
    if (!m_inner || delayMs < 0 || lossPercent < 0 || lossPercent > 100) RaiseInvalidArgument();
}

void LinkShaper::SetDelayMs(int32_t delayMs) {
    if (delayMs < 0) RaiseInvalidArgument();
    m_delayMs = delayMs;
}

void LinkShaper::SetLossPercent(int32_t lossPercent) {
    if (lossPercent < 0 || lossPercent > 100) RaiseInvalidArgument();
    m_lossPercent = lossPercent;
}

void LinkShaper::SetJitterMs(int32_t jitterMs) {
    if (jitterMs < 0) RaiseInvalidArgument();
    m_jitterMs = jitterMs;
}

// Draws 0 to 99, so 100 percent loses every packet; at 0 nothing is drawn and the random sequence
// does not move.
bool LinkShaper::Lost() {
    return m_lossPercent > 0 && std::uniform_int_distribution<int>(0, 99)(m_rng) < m_lossPercent;
}

void LinkShaper::Send(Channel channel, std::span<const uint8_t> bytes) {
    m_sent += bytes.size();
    const int64_t now = m_clock.NowMs();
    int64_t due = now + m_delayMs;
    if (m_jitterMs > 0) due += std::uniform_int_distribution<int32_t>(0, m_jitterMs)(m_rng);
    auto& queue = m_held[static_cast<std::size_t>(channel)];
    if (channel == Channel::Inputs) {
        if (Lost()) {
            ++m_inputsLost;
            return;
        }
        // With jitter a packet drawn a shorter way goes out before those held longer; without, in order.
        const auto at = m_jitterMs == 0 ? queue.end()
                                        : std::upper_bound(queue.begin(), queue.end(), due,
                                                           [](int64_t d, const Held& h) { return d < h.dueMs; });
        queue.insert(at, {due, channel, std::vector<uint8_t>(bytes.begin(), bytes.end())});
        Release(now);
        return;
    } else {
        // Every loss costs one more round trip; at 100 % loss stop at a bound rather than never.
        for (int tries = 0; tries < 16 && Lost(); ++tries) {
            ++m_resends;
            due += 2 * static_cast<int64_t>(m_delayMs) + ResendSlackMs;
        }
        due = std::max(due, m_lastReliableDue);
        m_lastReliableDue = due;
    }
    queue.push_back({due, channel, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    // What is already due goes out at once, as the link itself sends.
    Release(now);
}

void LinkShaper::Release(int64_t nowMs) {
    for (auto& queue : m_held)
        while (!queue.empty() && queue.front().dueMs <= nowMs) {
            // Only the front is tested, so within a channel packets leave in the order they were
            // sent.
            m_inner->Send(queue.front().channel, queue.front().bytes);
            queue.pop_front();
        }
}

void LinkShaper::Service(std::vector<TransportEvent>& events, int waitMs) {
    const int64_t now = m_clock.NowMs();
    Release(now);
    int64_t wait = waitMs;
    // The inner wait is cut to the earliest due time, or a held packet would sit until waitMs ran
    // out.
    for (const auto& queue : m_held)
        if (!queue.empty()) wait = std::min(wait, std::max<int64_t>(0, queue.front().dueMs - now));
    m_inner->Service(events, static_cast<int>(wait));
    // The clock is read again because time may have passed in the inner Service.
    Release(m_clock.NowMs());
}

void LinkShaper::Close() {
    // Makes everything held due at once, so it reaches the inner transport before that closes.
    Release(INT64_MAX);
    m_inner->Close();
}

// What was held for the old connection is lost with it.
void LinkShaper::DropPeer() {
    for (auto& held : m_held) held.clear();
    m_inner->DropPeer();
}

bool LinkShaper::Redial() {
    for (auto& held : m_held) held.clear();
    return m_inner->Redial();
}

int64_t LinkShaper::RoundTripMs() const { return m_inner->Connected() ? m_inner->RoundTripMs() + m_delayMs : 0; }

}  // namespace zarvo::net
