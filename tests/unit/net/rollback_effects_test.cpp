// A rollback session's rumble: once per wall hit of this machine's ball and tick, whatever runs again.
#include "session/rollback_effects.h"

#include "core/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarvo::net {
namespace {

struct Pads final : LocalControls {
    KeyState LocalKeys() override { return {}; }
    void LocalWallHit() override { ++rumbles; }
    void TickEffects(uint32_t tick, const TickResult&, const MatchState&) override { ticksHeard.push_back(tick); }
    void MatchEndEffect(uint32_t, const MatchState&) override {}
    int rumbles = 0;
    std::vector<uint32_t> ticksHeard;
};

TEST(RollbackEffects, ARumbleComesOncePerTickAndAWallHitThatMovedInARerunIsNotLost) {
    Pads pads;
    RollbackEffects guest(Side::Guest, pads);
    VirtualClock clock;
    ProgramState state(clock);
    const KeyState keys{};
    TickResult own, other;
    own.wallHit = {false, true};
    other.wallHit = {true, false};
    guest.MoveTickRan(10, state, keys, 0, own);
    guest.MoveTickRan(10, state, keys, 0, own);  // tick 10 run again after a correction
    EXPECT_EQ(pads.rumbles, 1);
    guest.MoveTickRan(11, state, keys, 0, other);
    EXPECT_EQ(pads.rumbles, 1) << "the other ball's wall hit does not shake this machine's pads";
    guest.MoveTickRan(12, state, keys, 0, own);  // the corrected run hits the wall a tick later
    EXPECT_EQ(pads.rumbles, 2);
    EXPECT_EQ(pads.ticksHeard, (std::vector<uint32_t>{10, 10, 11, 12})) << "the sound keys its own effects";
}

}  // namespace
}  // namespace zarvo::net
