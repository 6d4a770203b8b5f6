// The window's playback: paced by the clock, Space pauses it, Escape leaves to the menu with the recorded end.
#include "net/build_identity.h"
#include "core/menu.h"
#include "replay/replay_playback.h"

#include <gtest/gtest.h>

namespace zarvo::replay {
namespace {

// Stands in for the machine's keyboard and effects. A test writes `held` before calling Frame, and
// the two counters show which effect calls the playback made.
class FakeControls final : public LocalControls {
public:
    KeyState held{};
    int ticksHeard = 0, endsHeard = 0;
    KeyState LocalKeys() override { return held; }
    void LocalWallHit() override {}
    void TickEffects(uint32_t, const TickResult&, const MatchState&) override { ++ticksHeard; }
    void MatchEndEffect(uint32_t, const MatchState&) override { ++endsHeard; }
};

// 100 ticks of player 1 pressing right, then Escape.
Replay SomeMatch() {
    // This clock is never advanced: the recording is made by running steps, not by waiting.
    VirtualClock clock;
    ProgramState state(clock);
    state.match.dispX = 800;
    state.match.dispY = 600;
    state.match.SpeedLimit = 20;
    state.match.Bouncing = 1;
    state.match.FragLimit = -1;
    PlacePlayers(state.match, PlaceMode::Start, 1);
    StartMatch(state);
    Replay r;
    r.build = net::ThisBuild();
    // Taken after StartMatch, so the image holds a match already running, and the first Frame of a
    // playback shows StatePlaying.
    r.start = CaptureShared(state);
    Step move;
    move.keys = KeyBit::Right1;
    for (int i = 0; i < 100; ++i) AppendStep(r.steps, move);
    move.escape = true;
    AppendStep(r.steps, move);
    // 100 steps with Right1 alone plus the one that also carries Escape.
    r.moveTicks = 101;
    r.end = MatchEnd::Escape;
    // Runs the recording from `state`, which still equals `r.start`, so the final image below is
    // what these steps really lead to. Steps and end must be filled in before this call.
    RunWhole(r, state);
    r.final = CaptureShared(state);
    return r;
}

TEST(ReplayPlayback, RunsAtTickPaceSpacePausesAndEscapeLeavesWithTheRecordedEnd) {
    const Replay match = SomeMatch();
    VirtualClock clock;
    ProgramState state(clock);
    FakeControls controls;
    ReplayPlayback playback(match, clock);
    playback.Frame(state, controls);
    EXPECT_EQ(state.match.GameState, GameScreen::StatePlaying);
    EXPECT_EQ(playback.MoveTicksRun(), 1u);
    // The first Frame ran one tick with no time passed. 300 ms at 30 ms a tick adds 10, which
    // makes 11.
    clock.Advance(300);
    playback.Frame(state, controls);
    EXPECT_EQ(playback.MoveTicksRun(), 11u) << "one tick each 30 ms";

    controls.held[Scan::Space] = KeyHeld;
    playback.Frame(state, controls);
    // The next Frame has to see Space released, or the later press would look like the same one
    // still held.
    controls.held[Scan::Space] = 0;
    clock.Advance(3000);
    playback.Frame(state, controls);
    EXPECT_TRUE(playback.Paused());
    EXPECT_EQ(playback.MoveTicksRun(), 11u) << "nothing runs while paused";
    controls.held[Scan::Space] = KeyHeld;
    playback.Frame(state, controls);
    controls.held[Scan::Space] = 0;
    // Had the 3000 ms of the pause counted, 100 more ticks would be due. Only these 60 ms do: 11 +
    // 2 = 13.
    clock.Advance(60);
    playback.Frame(state, controls);
    EXPECT_EQ(playback.MoveTicksRun(), 13u) << "the pause is not made up for";
    EXPECT_EQ(controls.ticksHeard, 13);

    // Escape comes after 13 of 101 ticks, yet the state must end as the recorded final image, not
    // as tick 13 left it.
    controls.held[Scan::Escape] = KeyHeld;
    playback.Frame(state, controls);
    EXPECT_TRUE(playback.Done());
    EXPECT_FALSE(playback.RunsTicks());
    EXPECT_EQ(state.match.GameState, GameScreen::StateMenu);
    EXPECT_EQ(CaptureShared(state), match.final) << "the menu names the recorded result";
}

// The window repeats a held key as presses; the menu must not take the Escape that left the replay for its own.
TEST(ReplayPlayback, TheEscapeThatLeftDoesNotQuitTheMenuUntilLetGo) {
    const Replay match = SomeMatch();
    VirtualClock clock;
    ProgramState state(clock);
    FakeControls controls;
    ReplayPlayback playback(match, clock);
    const MenuAction quit = KeyDown(state.match, KeyEscape);
    playback.Frame(state, controls);
    clock.Advance(90);
    playback.Frame(state, controls);
    EXPECT_FALSE(playback.TakeAction(quit, state)) << "nothing is held yet";

    controls.held[Scan::Escape] = KeyHeld;
    playback.Frame(state, controls);
    ASSERT_TRUE(playback.Done());
    ASSERT_EQ(KeyDown(state.match, KeyEscape).kind, MenuAction::Kind::LeaveLoop);
    // The key stays down for 1500 ms over three frames, so the hold must end by release and not by
    // time.
    for (int frame = 0; frame < 3; ++frame) {
        clock.Advance(500);
        EXPECT_TRUE(playback.TakeAction(quit, state)) << "a repeat of the held Escape, frame " << frame;
        playback.Frame(state, controls);
    }
    EXPECT_FALSE(playback.TakeAction(ButtonAction(1), state)) << "Play is the menu's own";

    // A Frame has to run while the key is up; that is how the playback learns that the next Escape
    // is a new press.
    controls.held[Scan::Escape] = 0;
    playback.Frame(state, controls);
    controls.held[Scan::Escape] = KeyHeld;
    EXPECT_FALSE(playback.TakeAction(quit, state)) << "a new press quits";
}

TEST(ReplayPlayback, ItsOwnEndLeavesToTheMenuInTheRecordedState) {
    const Replay match = SomeMatch();
    VirtualClock clock;
    ProgramState state(clock);
    FakeControls controls;
    ReplayPlayback playback(match, clock);
    // One tick falls due per round, so 101 rounds suffice. The bound of 200 turns a playback that
    // never ends into a failed test instead of a hang.
    for (int i = 0; i < 200 && playback.RunsTicks(); ++i) {
        playback.Frame(state, controls);
        clock.Advance(30);
    }
    EXPECT_TRUE(playback.Done());
    EXPECT_EQ(playback.MoveTicksRun(), 101u);
    EXPECT_EQ(CaptureShared(state), match.final);
    EXPECT_EQ(state.match.GameState, GameScreen::StateMenu);
    EXPECT_FALSE(playback.TakeAction(KeyDown(state.match, KeyEscape), state)) << "no Escape left it";
}

}  // namespace
}  // namespace zarvo::replay
