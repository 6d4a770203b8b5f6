// The session's settings, its placement seeds and the hash exchange.
#include "state_hash.h"

namespace zarvo::net {

namespace {

// Copies a session's shared settings out of and into a match, derives placement seeds from the
// session seed and a tick, and pairs both sides' state hashes by tick. Each new hash, from here or
// from the other side, joins its own queue and triggers one comparison pass, which keeps the first
// mismatch it meets.
uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

SessionSettings SettingsOf(const MatchState& match) {
    return {match.dispX, match.dispY, match.Bouncing, match.TimeLimit, match.FragLimit, match.SpeedLimit};
}

void ApplySettings(MatchState& match, const SessionSettings& s) {
    match.dispX = s.dispX;
    match.dispY = s.dispY;
    match.Bouncing = s.Bouncing;
    match.TimeLimit = s.TimeLimit;
    match.FragLimit = s.FragLimit;
    match.SpeedLimit = s.SpeedLimit;
}

// The + 1 keeps tick 0 from turning the product into zero, which would leave the mixed session
// seed unchanged.
uint32_t PlacementSeed(uint64_t sessionSeed, uint32_t tick) {
    return static_cast<uint32_t>(Mix(Mix(sessionSeed) ^ (0x9e3779b97f4a7c15ull * (static_cast<uint64_t>(tick) + 1))) >>
                                 32);
}

void HashExchange::RecordLocal(uint32_t ticksRun, uint64_t hash) {
    m_mine.push_back({ticksRun, hash});
    if (m_mine.size() > MaxWaiting) m_mine.pop_front();
    Compare();
}

std::optional<Reject> HashExchange::Receive(const StateHash& theirs, uint32_t ticksRunHere) {
    if (!IsHashTick(theirs.tick)) return Reject::BadField;
    // Ticks must strictly rise, which keeps m_theirs in the order Compare() relies on.
    if (theirs.tick <= m_lastTheirs) return Reject::Replayed;
    // Lockstep keeps the other side within the longest delay of this one.
    if (theirs.tick > ticksRunHere + static_cast<uint32_t>(MaxDelay)) return Reject::OutOfWindow;
    m_lastTheirs = theirs.tick;
    m_theirs.push_back(theirs);
    if (m_theirs.size() > MaxWaiting) m_theirs.pop_front();
    Compare();
    return std::nullopt;
}

// Merges two queues that rise by tick. With 5, 6 here and 6 there, 5 can find no partner any more
// and is dropped, then the 6s are compared.
void HashExchange::Compare() {
    while (!m_mine.empty() && !m_theirs.empty()) {
        const StateHash& a = m_mine.front();
        const StateHash& b = m_theirs.front();
        if (a.tick < b.tick) {
            m_mine.pop_front();
        } else if (b.tick < a.tick) {
            m_theirs.pop_front();
        } else {
            if (a.hash != b.hash && !m_desync) m_desync = a.tick;
            m_mine.pop_front();
            m_theirs.pop_front();
        }
    }
}

}  // namespace zarvo::net
