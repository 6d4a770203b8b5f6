// The settings both machines of a session play with, the exchange of the shared state's hashes, and the
// seed of each placement drawn from the session instead of the clock.
#pragma once

#include "core/match.h"
#include "wire.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace zarvo::net {

SessionSettings SettingsOf(const MatchState& match);
void ApplySettings(MatchState& match, const SessionSettings& settings);

// The seed of a placement at movement tick `tick`, the same on both machines.
uint32_t PlacementSeed(uint64_t sessionSeed, uint32_t tick);

// Matches this side's hashes with the other's, tick for tick.
class HashExchange {
public:
    // Hashes of this side that the other has not answered yet; the other is never that far behind.
    static constexpr std::size_t MaxWaiting = 8;

    // This side's hash once `ticksRun` movement ticks have run.
    void RecordLocal(uint32_t ticksRun, uint64_t hash);
    // The other side's; `ticksRunHere` bounds how far ahead it may be.
    std::optional<Reject> Receive(const StateHash& theirs, uint32_t ticksRunHere);
    // The first tick whose hashes differ, once both are known.
    std::optional<uint32_t> Desync() const { return m_desync; }

private:
    void Compare();

    std::deque<StateHash> m_mine;
    std::deque<StateHash> m_theirs;
    uint32_t m_lastTheirs = 0;
    std::optional<uint32_t> m_desync;
};

}  // namespace zarvo::net
