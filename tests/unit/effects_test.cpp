// What a tick reports for its sounds, the effects derived from it, the log that lets each out once, and
// how the program's sound opens.
#include "core/effects.h"
#include "core/movement.h"
#include "core/sound_effects.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zarvo {
namespace {

// Follows a sound from the rules to the speaker. MoveTick reports contacts, wall hits, a
// replacement or a match end in a TickResult; TickEffects turns that report and the match into an
// ordered list of effects; EffectLog drops the ones already let out; SoundEffects passes the rest
// to a device. Each stage is checked alone with hand-made input, and the last two tests run
// SoundEffects against a recording device. The match built here is an 800 by 600 field in play,
// and tests overwrite only what they need.
MatchState Field() {
    MatchState m;
    m.dispX = 800;
    m.dispY = 600;
    m.Bouncing = 1;
    m.FragLimit = -1;
    m.SpeedLimit = 100;
    m.GameState = GameScreen::StatePlaying;
    return m;
}

TEST(TickReport, OnlyAContactThatChangedSpeedsIsKeptAndOnlyTheFirst) {
    struct Case {
        const char* what;
        int32_t bouncing;
        double mx1, mx2;
        std::optional<double> bounceX;
    } cases[] = {
        // Player 1 steps to 301, 101 px from player 2: the exchange gives it 0 and player 2 the 1.
        {"exchange", 1, 1, 0, 351.5},
        // The same speeds exchanged change nothing: a touch nobody hears.
        {"equal speeds exchanged", 1, 1, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MatchState m = Field();
        m.Bouncing = c.bouncing;
        m.Players[1] = {300, 300, c.mx1, 0, true, 0};
        m.Players[2] = {402, 300, c.mx2, 0, true, 0};
        const TickResult r = MoveTick(m, KeyState{}, 1);
        // The reported place is the midpoint of the two centres at the moment of contact: player 1
        // has stepped to 301 and player 2 is at 402, so (301 + 402) / 2 = 351.5.
        EXPECT_EQ(r.bounceX, c.bounceX);
        EXPECT_FALSE(r.replaced);
    }
    // Overlapping balls reversing: player 1's step touches, then player 2's own step touches again.
    MatchState m = Field();
    m.Bouncing = 0;
    m.Players[1] = {300, 300, 1, 0, true, 0};
    m.Players[2] = {350, 300, 1, 0, true, 0};
    // 325.5 is the midpoint of 301 and 350, taken at player 1's step. Player 2's own step then
    // carries it back to 349, and the touch there must not overwrite the place already reported.
    EXPECT_EQ(MoveTick(m, KeyState{}, 1).bounceX, 325.5);
    EXPECT_EQ(m.Players[2].X, 349) << "the second contact did happen";
}

TEST(TickReport, TheReplacementIsReportedInTheTickThatPlacesOnly) {
    MatchState m = Field();
    m.DropPending = true;
    m.TimeToDrop = 0;
    EXPECT_FALSE(MoveTick(m, KeyState{}, 5).replaced);  // counts down to -1
    // The countdown is below zero now, so this tick places and clears DropPending. With the flag
    // gone, the tick after it has nothing to report.
    EXPECT_TRUE(MoveTick(m, KeyState{}, 5).replaced);
    EXPECT_FALSE(m.DropPending);
    EXPECT_FALSE(MoveTick(m, KeyState{}, 5).replaced);
}

TEST(Effects, PanFollowsTheFieldAndStaysInRange) {
    const struct {
        double x;
        // Pan is the distance from the middle as a percentage of half the width. 51 on 800 lies
        // 349 left of 400, which is 87.25 percent and gives -87. Places outside the field are held
        // at -100 or 100, and a field of width 0 gives the middle.
        int32_t dispX, pan;
    } cases[] = {{0, 800, -100},   {800, 800, 100}, {400, 800, 0}, {51, 800, -87}, {749, 800, 87},
                 {-30, 800, -100}, {900, 800, 100}, {100, 0, 0},   {321, 641, 0}};
    for (const auto& c : cases) EXPECT_EQ(PanFor(c.x, c.dispX), c.pan) << c.x << " on " << c.dispX;
}

TEST(Effects, ATicksEffectsInTheOrderTheyHappened) {
    MatchState m = Field();
    m.Players[1].X = 51;
    m.Players[2].X = 749;
    TickResult both;
    both.wallHit = {true, true};
    both.bounceX = 400;
    both.matchClosed = true;
    m.MatchResult = MatchOutcome::Draw;
    // The contact comes first, then the walls in player order, then the match end. Wall effects
    // take the player's number and the pan of its X; effects that belong to no player carry 0.
    EXPECT_EQ(TickEffects(7, both, m), (std::vector<Effect>{{EffectKind::Bounce, 7, 0, 0},
                                                            {EffectKind::Wall, 7, 1, -87},
                                                            {EffectKind::Wall, 7, 2, 87},
                                                            {EffectKind::Draw, 7, 0, 0}}));
    TickResult placed;
    placed.replaced = true;
    // The match still holds Draw from above, but this report does not say the match closed, so no
    // end effect may appear.
    EXPECT_EQ(TickEffects(40, placed, m), (std::vector<Effect>{{EffectKind::Replace, 40, 0, 0}}));
    EXPECT_TRUE(TickEffects(41, TickResult{}, m).empty());

    m.MatchResult = MatchOutcome::Player2Won;
    // A win names the winner as its player, yet its pan stays 0 although player 2 stands at 749.
    EXPECT_EQ(MatchEndEffect(3, m), (Effect{EffectKind::Win, 3, 2, 0}));
    m.MatchResult = MatchOutcome::Player1Won;
    EXPECT_EQ(MatchEndEffect(3, m), (Effect{EffectKind::Win, 3, 1, 0}));
}

TEST(EffectLog, EachKeyOnceWhateverTheRunsAndPans) {
    EffectLog log;
    EXPECT_TRUE(log.Admit({EffectKind::Wall, 10, 1, -80}));
    // The same tick run again, even where a correction moved the ball: already heard.
    EXPECT_FALSE(log.Admit({EffectKind::Wall, 10, 1, -80}));
    EXPECT_FALSE(log.Admit({EffectKind::Wall, 10, 1, 20}));
    // Another player, another kind or another tick is another key.
    EXPECT_TRUE(log.Admit({EffectKind::Wall, 10, 2, 80}));
    EXPECT_TRUE(log.Admit({EffectKind::Bounce, 10, 0, 0}));
    EXPECT_TRUE(log.Admit({EffectKind::Wall, 11, 1, -80}));
    // A re-run that finds an effect the first run did not have lets it out.
    EXPECT_TRUE(log.Admit({EffectKind::Bounce, 9, 0, 0}));
}

TEST(EffectLog, KeysFarBehindTheNewestAreNeitherKeptNorLetOut) {
    EffectLog log;
    ASSERT_TRUE(log.Admit({EffectKind::Wall, 5, 1, 0}));
    ASSERT_TRUE(log.Admit({EffectKind::Wall, 5 + EffectLog::KeptTicks, 1, 0}));
    EXPECT_FALSE(log.Admit({EffectKind::Wall, 5, 1, 0}));
    // Tick 4 was not admitted before, so only its age can refuse it. The newest tick is 5 +
    // KeptTicks: tick 5 is already out and tick 6 is the oldest still accepted.
    EXPECT_FALSE(log.Admit({EffectKind::Bounce, 4, 0, 0})) << "older than any re-run reaches";
    EXPECT_TRUE(log.Admit({EffectKind::Bounce, 6, 0, 0})) << "still inside the window";
}

TEST(SoundEffects, VolumeZeroOpensNothingAndAFailureIsOneLineAndSilence) {
    RecordingSound device;
    std::ostringstream errors;
    SoundEffects off;
    off.Open(&device, "/nowhere", 0, errors);
    EXPECT_EQ(device.opens, 0);
    EXPECT_FALSE(off.Audible());

    device.failure = "no audio device";
    SoundEffects failed;
    failed.Open(&device, "/nowhere", 80, errors);
    EXPECT_EQ(device.opens, 1);
    EXPECT_EQ(device.openedVolume, 80);
    // Both objects write to the same stream, so this exact match also shows that opening at volume
    // 0 printed nothing.
    EXPECT_EQ(errors.str(), "zarvo: no sound: no audio device\n");
    EXPECT_FALSE(failed.Audible());
    TickResult hit;
    hit.wallHit = {true, false};
    for (SoundEffects* s : {&off, &failed}) {
        s->Tick(1, hit, Field());
        s->Click();
        s->PadConnected();
    }
    EXPECT_TRUE(device.played.empty());
}

TEST(SoundEffects, ARerunTickPlaysNothingAgainAndTheMenuIsHeardAtTheNewestTick) {
    RecordingSound device;
    std::ostringstream errors;
    SoundEffects sound;
    sound.Open(&device, "/nowhere", 100, errors);
    ASSERT_TRUE(sound.Audible());
    EXPECT_TRUE(errors.str().empty());
    MatchState m = Field();
    m.Players[1].X = 400;
    TickResult hit;
    hit.wallHit = {true, false};
    sound.Tick(12, hit, m);
    sound.Tick(12, hit, m);
    sound.Click();
    sound.PadConnected();
    sound.Click();  // two clicks are two clicks
    // The wall pans to 0 because player 1 stands at 400 of 800. Menu sounds take tick 12 from the
    // last Tick call, and the two clicks are equal effects, so they must not be filtered by key as
    // the wall hit is.
    EXPECT_EQ(device.Take(), (std::vector<Effect>{{EffectKind::Wall, 12, 1, 0},
                                                  {EffectKind::Click, 12, 0, 0},
                                                  {EffectKind::Pad, 12, 0, 0},
                                                  {EffectKind::Click, 12, 0, 0}}));
}

}  // namespace
}  // namespace zarvo
