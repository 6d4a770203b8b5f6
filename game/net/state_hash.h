// The state both machines of a session hold alike, its hash, the hash exchange, and the seed of each
// placement drawn from the session instead of the clock.
#pragma once

#include "core/match.h"
#include "wire.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace zarvo::net {

// The switches of the movement timer and the match clock, which are shared too.
struct TimerSwitches {
    bool tmrMove = false;
    bool tmrTimeLimit = false;
};

// Players 1 and 2 (X, Y, MX, MY, Active, Score), the pause, the last hitter, the match clock, the
// result, both switches, the settings and the field, and whether a match runs. Not the menu screen that
// shows otherwise, the debug overlay, the credits or the pointer: those are each machine's own. Reals are
// hashed by their bits, since both machines compute them alike.
uint64_t SharedStateHash(const MatchState& match, TimerSwitches timers);

SessionSettings SettingsOf(const MatchState& match);
void ApplySettings(MatchState& match, const SessionSettings& settings);

// The seed of a placement at movement tick `tick`, the same on both machines.
uint32_t PlacementSeed(uint64_t sessionSeed, uint32_t tick);

// Matches this side's hashes with the other's, tick for tick.
class HashExchange {
public:
    // Hashes of this side that the other has not answered yet; the other is never that far behind.
    static constexpr std::size_t MaxWaiting = 8;

    static bool IsHashTick(uint32_t ticksRun) { return ticksRun > 0 && ticksRun % HashInterval == 0; }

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
