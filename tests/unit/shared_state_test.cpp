// The field table and the shared state drawn from it: every field of the match is in the table and marked,
// every shared field counts in the image and its hash, no local one does, and an image restores what it took.
#include "core/shared_state.h"
#include "core/state_fields.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace zarvo {
namespace {

// Stands in for any member type in a brace initialiser, to count an aggregate's members.
struct AnyMember {
    // Declared without a body on purpose: it is named only inside a requires expression, which is
    // checked but never run, so the linker never asks for it.
    template <typename T>
    operator T() const;
};

// Adds one AnyMember at a time until the braces no longer compile. For a struct of two members,
// one and two initialisers are accepted and three are not, so the answer is 2. T has to be an
// aggregate, since the count rests on brace initialisation member by member.
template <typename T, typename... A>
constexpr std::size_t MemberCount() {
    if constexpr (requires { T{A{}..., AnyMember{}}; }) return MemberCount<T, A..., AnyMember>();
    else return sizeof...(A);
}

// A set, because the table lists each player field twice, once for each player, and both rows
// carry the same member name.
std::set<std::string_view> MembersOf(FieldGroup group) {
    std::set<std::string_view> members;
    for (const StateField& f : StateFields())
        if (f.group == group) members.insert(f.member);
    return members;
}

TEST(StateFields, EveryFieldOfTheStateIsInTheTableAndMarked) {
    // The one member without a Match row of its own is the Players table; its fields stand in the
    // Player group and are checked on the next line.
    EXPECT_EQ(MembersOf(FieldGroup::Match).size() + 1, MemberCount<MatchState>()) << "a match field is missing";
    EXPECT_EQ(MembersOf(FieldGroup::Player).size(), MemberCount<Player>()) << "a player field is missing";
    EXPECT_EQ(MembersOf(FieldGroup::Screen).size(), MemberCount<ScreenLoopState>()) << "a screen field is missing";
    // Written out rather than counted with MemberCount, so a new timer row in the table needs this
    // number changed too.
    EXPECT_EQ(MembersOf(FieldGroup::Timers).size(), 2u);
    std::set<std::string_view> names;
    for (const StateField& f : StateFields()) {
        EXPECT_NE(f.scope, FieldScope::Unmarked) << f.name;
        EXPECT_TRUE(names.insert(f.name).second) << f.name << " twice";
        // Compares addresses, not contents: the lookup must return the table's own row, and
        // StateFields must hand out the same table at every call.
        EXPECT_EQ(FindStateField(f.name), &f);
    }
    // Both players' fields, each under its own name.
    for (const std::string_view member : MembersOf(FieldGroup::Player))
        for (const char* player : {"Players.1.", "Players.2."})
            EXPECT_NE(FindStateField(player + std::string(member)), nullptr) << player << member;
}

// A running match that the tests below copy and change. The sizes and limits are set before the
// players are placed and the match starts; MX and Score are set afterwards, so that the start
// cannot overwrite them.
ProgramState AProgram(const VirtualClock& clock) {
    ProgramState p(clock);
    p.match.dispX = 800;
    p.match.dispY = 600;
    p.match.Bouncing = 1;
    p.match.TimeLimit = 5;
    p.match.FragLimit = 10;
    p.match.SpeedLimit = 100;
    PlacePlayers(p.match, PlaceMode::Start, 1);
    StartMatch(p);
    p.match.Players[1].MX = 2.5;
    p.match.Players[2].Score = 3;
    return p;
}

TEST(SharedState, EverySharedFieldCountsAndNoLocalOneDoes) {
    VirtualClock clock;
    const ProgramState base = AProgram(clock);
    const uint64_t h = SharedStateHash(base);
    using Change = std::function<void(ProgramState&)>;
    // Each entry changes one field to a value the base does not hold, for example SpeedLimit from
    // 100 to 99. Two are there for precision: 1e-300 would vanish if a speed were narrowed to
    // float, and -0.0 compares equal to 0.0, so it can only tell if the hash takes the bits and
    // not the numeric value.
    const std::vector<std::pair<std::string, Change>> shared = {
        {"X", [](ProgramState& p) { p.match.Players[1].X += 1; }},
        {"Y", [](ProgramState& p) { p.match.Players[2].Y -= 0.5; }},
        {"MX", [](ProgramState& p) { p.match.Players[2].MX = 1e-300; }},
        {"MY", [](ProgramState& p) { p.match.Players[1].MY = -0.0; }},
        {"Active", [](ProgramState& p) { p.match.Players[2].Active = false; }},
        {"Score", [](ProgramState& p) { p.match.Players[1].Score = 1; }},
        {"DropPending", [](ProgramState& p) { p.match.DropPending = true; }},
        {"TimeToDrop", [](ProgramState& p) { p.match.TimeToDrop = 30; }},
        {"LastHitter", [](ProgramState& p) { p.match.LastHitter = 2; }},
        {"ElapsedSeconds", [](ProgramState& p) { p.match.ElapsedSeconds = 61; }},
        {"MatchResult", [](ProgramState& p) { p.match.MatchResult = MatchOutcome::Draw; }},
        {"dispX", [](ProgramState& p) { p.match.dispX = 801; }},
        {"dispY", [](ProgramState& p) { p.match.dispY = 480; }},
        {"Bouncing", [](ProgramState& p) { p.match.Bouncing = 0; }},
        {"TimeLimit", [](ProgramState& p) { p.match.TimeLimit = 6; }},
        {"FragLimit", [](ProgramState& p) { p.match.FragLimit = -1; }},
        {"SpeedLimit", [](ProgramState& p) { p.match.SpeedLimit = 99; }},
        {"a match runs", [](ProgramState& p) { p.match.GameState = GameScreen::StateMenu; }},
        {"tmrMove", [](ProgramState& p) { p.timers.tmrMove.SetEnabled(false); }},
        {"tmrTimeLimit", [](ProgramState& p) { p.timers.tmrTimeLimit.SetEnabled(false); }},
    };
    // Starts with the base hash. An insert that finds its value already present means that two
    // different changes gave the same hash, as could happen if fields were mixed without regard to
    // their place.
    std::set<uint64_t> seen{h};
    for (const auto& [name, change] : shared) {
        // A fresh copy for each entry, so that every hash shows one change alone.
        ProgramState p = base;
        change(p);
        const uint64_t changed = SharedStateHash(p);
        EXPECT_NE(changed, h) << name;
        EXPECT_TRUE(seen.insert(changed).second) << name << " collides with another change";
    }

    // All local changes are piled onto one copy: if a single one of them counted, the hash would
    // differ from the base.
    ProgramState local = base;
    local.match.ShowDebug = true;
    local.match.Players[PlayerTable::Scratch].MX = 42;
    local.screen.MouseX = 12;
    local.screen.CreditsY = -300;
    local.screen.Notice = "The other player left";
    EXPECT_EQ(SharedStateHash(local), h) << "the overlay, the scratch slot and the screen are each machine's own";
    // GameState counts as whether a match runs, not as the screen itself. Leaving StatePlaying
    // changed the hash above, but menu and credits must give the same one.
    ProgramState menus = base, credits = base;
    menus.match.GameState = GameScreen::StateMenu;
    credits.match.GameState = GameScreen::StateCredits;
    EXPECT_EQ(SharedStateHash(menus), SharedStateHash(credits)) << "which screen shows outside a match";
}

TEST(SharedState, AnImageRestoresTheSharedFieldsAndLeavesTheLocalOnes) {
    VirtualClock clock;
    const ProgramState before = AProgram(clock);
    const SharedState image = CaptureShared(before);

    // Moves the copy well away from the image, with 40 move ticks, a clock tick and a closed
    // match, and then changes local fields too. The ASSERT_NE below makes sure there is something
    // to restore; without it the test could pass on a RestoreShared that does nothing.
    ProgramState later = before;
    for (int i = 0; i < 40; ++i) RunMoveTick(later, KeyState{}, 7);
    RunClockTick(later);
    CloseMatch(later);
    later.screen.MouseX = 5;
    later.match.ShowDebug = true;
    ASSERT_NE(CaptureShared(later), image);

    RestoreShared(later, image);
    EXPECT_EQ(CaptureShared(later), image);
    EXPECT_EQ(later.match.GameState, GameScreen::StatePlaying);
    // The timers' enabled flags are shared fields, so they come back with the image and the match
    // needs no new StartMatch.
    EXPECT_TRUE(later.timers.tmrMove.Enabled());
    EXPECT_EQ(later.screen.MouseX, 5) << "local fields stay";
    EXPECT_TRUE(later.match.ShowDebug);

    // Outside a match the screen this machine shows stays; the field gives way to the menu.
    ProgramState credits = before;
    CloseMatch(credits);
    const SharedState notPlaying = CaptureShared(credits);
    ProgramState shown = before;
    shown.match.GameState = GameScreen::StateCredits;
    // The image says that no match runs but not which screen was shown, so the restore has to
    // choose. Credits already agrees with it and stays; StatePlaying contradicts it and, in the
    // case below, becomes StateMenu.
    RestoreShared(shown, notPlaying);
    EXPECT_EQ(shown.match.GameState, GameScreen::StateCredits);
    ProgramState playing = before;
    RestoreShared(playing, notPlaying);
    EXPECT_EQ(playing.match.GameState, GameScreen::StateMenu);
}

// A session that ends after the point limit closed its match keeps that match's result; one that ends
// mid-match closes it.
TEST(MatchLifeCycle, StopMatchClosesARunningMatchAndKeepsAClosedOnesResult) {
    VirtualClock clock;
    ProgramState running = AProgram(clock);
    running.match.Players[1].Score = 5;  // against player 2's 3
    StopMatch(running);
    EXPECT_EQ(running.match.MatchResult, MatchOutcome::Player1Won);
    EXPECT_EQ(running.match.GameState, GameScreen::StateMenu);

    ProgramState closed = AProgram(clock);
    closed.match.Players[2].Score = 4;
    CloseMatch(closed);
    // The timers are on although the match is closed, so StopMatch must not take a ticking timer
    // as the sign of a running match.
    closed.timers.tmrMove.SetEnabled(true);  // as the point limit leaves them
    closed.timers.tmrTimeLimit.SetEnabled(true);
    StopMatch(closed);
    EXPECT_EQ(closed.match.MatchResult, MatchOutcome::Player2Won) << "not rewritten as a draw of 0:0";
    // Leaving the result alone does not mean doing nothing: both timers still have to be switched
    // off.
    EXPECT_FALSE(closed.timers.tmrMove.Enabled());
    EXPECT_FALSE(closed.timers.tmrTimeLimit.Enabled());
}

}  // namespace
}  // namespace zarvo
