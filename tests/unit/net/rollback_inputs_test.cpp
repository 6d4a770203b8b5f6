// The rollback buffer with the real rules: two sides over links that hold packets back for whole ticks,
// against one machine that had every key in time on the shared timeline.
#include "net/rollback_inputs.h"

#include "core/effects.h"
#include "core/sound.h"
#include "core/sound_effects.h"
#include "net/shared_timeline.h"
#include "net/state_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <sstream>

namespace zarvo::net {
namespace {

// Goes both to the oracle's PlacementSeed and to each RollbackInputs. With two different seeds the
// runs could part although all keys and commands agree.
constexpr uint64_t Seed = 0x5eed;
constexpr SessionSettings Field{800, 600, 1, 5, 20, 12};

// The keys a player holds at the tick they act at: the same in every run, whenever it happens.
KeyBits Pressed(Side side, uint32_t tick) {
    // The host's phase steps at ticks 0, 11, 22 and the guest's at 4, 15, 26, since (4 + 7) / 11 =
    // 1. The two therefore never change phase in the same tick.
    const uint32_t phase = (tick + (side == Side::Host ? 0u : 7u)) / 11u;
    // The product may wrap. Unsigned wrap is defined, so a tick gives the same bits in each run,
    // and the mask drops whatever is not a key.
    return static_cast<KeyBits>((phase * 2654435761u + static_cast<uint32_t>(side) * 40503u) >> 13) & Key::All;
}

// Who gives which command when its NextTick() reaches `at`; it acts at `at + delay`.
struct Scripted {
    uint32_t at;
    Side by;
    CommandKind kind;
};
// Keep this in ascending order of `at`: Turn() walks it with one index and waits at the first
// entry whose tick has not come, so an earlier tick placed behind a later one would never be
// issued.
const std::vector<Scripted> Script{
    {5, Side::Host, CommandKind::Play},
    {300, Side::Guest, CommandKind::CloseMatch},
    {340, Side::Host, CommandKind::Play},
};

// The oracle and both machines start from here, so their states before tick 0 can be compared as
// well.
void Prepare(ProgramState& state) {
    ApplySettings(state.match, Field);
    PlacePlayers(state.match, PlaceMode::Start, 0);
}

// Every effect a run lets out, through the game's own sound log.
struct Heard final : TickSink {
    RecordingSound device;
    SoundEffects sound;
    Heard() {
        std::ostringstream errors;
        sound.Open(&device, ".", 50, errors);
    }
    void MoveTickRan(uint32_t tick, const ProgramState& state, const KeyState&, uint32_t,
                     const TickResult& result) override {
        // A tick that runs again after a correction comes through here again. `device.played` is
        // the record the tests search for effects heard twice or lost.
        sound.Tick(tick, result, state.match);
    }
    void CommandRan(uint32_t tick, const StampedCommand&, const ProgramState& state, bool closed) override {
        if (closed) sound.MatchEnd(tick, state.match);
    }
    // A match can end by its time limit as well as by a command, so both callbacks report the end.
    // RunOracle() notes an end from the same two places.
    void ClockTickRan(uint32_t tick, const ProgramState& state, bool closed) override {
        if (closed) sound.MatchEnd(tick, state.match);
    }
};

using Key3 = std::tuple<uint32_t, EffectKind, int32_t>;

// One machine that knows both players' keys and every command in time, on the shared timeline: the
// states before each tick and the effects of the match.
struct Oracle {
    // Indexed by move tick: before[0] is the prepared state, and one more is added after each move
    // tick, so running n ticks leaves n + 1 entries.
    std::vector<SharedState> before;
    std::set<Key3> effects;
};

Oracle RunOracle(int32_t delay, uint32_t ticks) {
    VirtualClock clock;
    ProgramState state(clock);
    Prepare(state);
    Oracle o;
    o.before.push_back(CaptureShared(state));
    SharedTimeline timeline(0);
    // Called after the match has been closed, so the effect is built from the ended state.
    const auto closed = [&](uint32_t tick) {
        const Effect e = MatchEndEffect(tick, state.match);
        o.effects.insert({e.tick, e.kind, e.player});
    };
    for (int64_t now = 0; timeline.MoveTicksRun() < ticks; now += MoveIntervalMs) {
        timeline.RunDue(now, [&](const DueTick& t) {
            const auto tick = static_cast<uint32_t>(timeline.MoveTicksRun());
            // Clock ticks add no entry to `before`, which would shift its index. What a clock tick
            // changes shows first in the capture after the next move tick.
            if (t.kind == TickKind::Clock) {
                if (state.timers.tmrTimeLimit.Enabled() && RunClockTick(state)) closed(tick);
                return true;
            }
            // Commands act before the tick's move, the host's ahead of the guest's, so the timer
            // test further down sees what they changed.
            for (const Side side : {Side::Host, Side::Guest})
                for (const Scripted& s : Script)
                    if (s.by == side && s.at + static_cast<uint32_t>(delay) == tick) {
                        if (s.kind == CommandKind::Play) StartMatch(state);
                        else if (state.match.GameState == GameScreen::StatePlaying) {
                            // Only a match still in play is closed. One that has already ended
                            // gets no second end effect.
                            CloseMatch(state);
                            closed(tick);
                        }
                    }
            KeyState keys{};
            // Keys read at tick n act at n + delay, so nothing can act in the first `delay` ticks:
            // with a delay of 2, ticks 0 and 1 run without keys.
            const bool keyed = tick >= static_cast<uint32_t>(delay);
            const KeyBits p1 = keyed ? Pressed(Side::Host, tick) : 0, p2 = keyed ? Pressed(Side::Guest, tick) : 0;
            keys[Scan::Left] = p1 & Key::Left ? KeyHeld : 0;
            keys[Scan::Right] = p1 & Key::Right ? KeyHeld : 0;
            keys[Scan::Up] = p1 & Key::Up ? KeyHeld : 0;
            keys[Scan::Down] = p1 & Key::Down ? KeyHeld : 0;
            keys[Scan::A] = p2 & Key::Left ? KeyHeld : 0;
            keys[Scan::D] = p2 & Key::Right ? KeyHeld : 0;
            keys[Scan::W] = p2 & Key::Up ? KeyHeld : 0;
            keys[Scan::S] = p2 & Key::Down ? KeyHeld : 0;
            // With the timer off nothing moves, but the state is still captured below, so the
            // index keeps step with the tick number.
            if (state.timers.tmrMove.Enabled()) {
                // The seed depends on the tick and not on how often something ran, so a tick run
                // again can draw the same placement.
                const TickResult result = RunMoveTick(state, keys, PlacementSeed(Seed, tick));
                for (const Effect& e : TickEffects(tick, result, state.match))
                    o.effects.insert({e.tick, e.kind, e.player});
            }
            o.before.push_back(CaptureShared(state));
            return true;
        });
    }
    return o;
}

struct Machine {
    Machine(Side s, int32_t delay, int32_t window) : side(s), inputs(s, delay, window, Seed), state(clock) {
        Prepare(state);
    }
    Side side;
    // Must stay declared ahead of `state`, which is constructed from it: members are built in
    // order of declaration.
    VirtualClock clock;
    RollbackInputs inputs;
    ProgramState state;
    Heard heard;
    // Filled once per tick and never overwritten, so a state that was confirmed too early stays
    // wrong here and fails against the oracle.
    std::map<uint32_t, SharedState> confirmed;  // the state before each confirmed tick
    std::size_t script = 0;
};

// Two sides, each direction holding every packet back for a number of rounds (one tick each).
struct Pair {
    // The arguments name the guest's direction first, but `lag` is indexed with the host first.
    // Lags of 2 and 5 are stored as {5, 2}.
    Pair(int32_t delay, int32_t window, int64_t toGuestRounds, int64_t toHostRounds)
        : host(Side::Host, delay, window), guest(Side::Guest, delay, window), lag{toHostRounds, toGuestRounds} {}

    Machine host, guest;
    std::array<int64_t, 2> lag;  // [0] to the host, [1] to the guest
    std::array<std::deque<std::pair<int64_t, Message>>, 2> queue;
    std::array<bool, 2> held{false, false};
    int64_t commandLag = 0;  // more for commands, as when a reliable packet waits for its resend
    int64_t round = 0;
    uint64_t rejected = 0;

    void Deliver(Machine& m, std::size_t way) {
        auto& q = queue[way];
        while (!held[way]) {
            // Takes the first message that is due, not the front one: with `commandLag` at 8, a
            // command queued ahead of some bits comes due after them and must not block them.
            const auto due = std::find_if(q.begin(), q.end(), [&](const auto& p) { return p.first <= round; });
            if (due == q.end()) break;
            const Message message = std::move(due->second);
            q.erase(due);
            std::optional<Reject> r;
            if (const auto* run = std::get_if<InputRun>(&message)) r = m.inputs.Receive(*run);
            else r = m.inputs.Receive(std::get<Command>(message));
            if (r) ++rejected;
        }
    }
    void Turn(Machine& m, std::size_t inWay, uint32_t ticks) {
        Deliver(m, inWay);
        // Correct() comes after delivery and before Run(), so that the new tick starts from a
        // state that already includes what has just arrived.
        m.inputs.Correct(m.state, m.heard);
        auto& out = queue[1 - inWay];
        // With no lag, the host's packet reaches the guest in the same round, because the guest
        // turns second. The guest's packet waits for the host's next turn, one round later.
        const int64_t due = round + lag[1 - inWay];
        // A machine that may not run still sends and records below. Without that, two stalled
        // machines could not help each other on.
        if (m.inputs.MayRun() && m.inputs.NextTick() < ticks) {
            for (; m.script < Script.size() && Script[m.script].at == m.inputs.NextTick(); ++m.script)
                if (Script[m.script].by == m.side)
                    if (const auto c = m.inputs.Issue(Script[m.script].kind)) out.emplace_back(due + commandLag, *c);
            // The keys are those for the tick they act at. With a delay of 1, the turn that runs
            // tick 10 reads Pressed(side, 11), which the oracle uses at tick 11.
            m.inputs.Run(m.state, Pressed(m.side, m.inputs.NextTick() + static_cast<uint32_t>(m.inputs.Delay())), false,
                         m.heard);
        }
        // Unconfirmed commands go out again each round, so copies arrive as a matter of course and
        // must not count as rejected.
        for (const Command& c : m.inputs.Unconfirmed()) out.emplace_back(due + commandLag, c);
        if (const auto run = m.inputs.Outgoing()) out.emplace_back(due, *run);
        // The bound is inclusive: the state before tick ConfirmedTicks() depends only on the ticks
        // before it, and those are all confirmed.
        for (uint32_t t = m.confirmed.empty() ? 0 : m.confirmed.rbegin()->first + 1; t <= m.inputs.ConfirmedTicks();
             ++t)
            m.confirmed[t] = *m.inputs.StateBefore(t, m.state);
    }
    void Round(uint32_t ticks) {
        Turn(host, 0, ticks);
        Turn(guest, 1, ticks);
        ++round;
    }
    // Rounds until both have confirmed `ticks`.
    void RunUntilConfirmed(uint32_t ticks) {
        // The limit on rounds turns a session that never gets on into a failed size check in
        // ExpectAsOracle() instead of an endless loop.
        for (int i = 0; i < 5000 && (host.inputs.ConfirmedTicks() < ticks || guest.inputs.ConfirmedTicks() < ticks);
             ++i)
            Round(ticks);
    }
};

// A failed ASSERT leaves only this function, so the calling test goes on and can still report the
// other machine.
void ExpectAsOracle(const Machine& m, const Oracle& o, uint32_t ticks) {
    ASSERT_GE(m.confirmed.size(), ticks + 1);
    for (uint32_t t = 0; t <= ticks; ++t)
        ASSERT_EQ(m.confirmed.at(t), o.before[t]) << (m.side == Side::Host ? "host" : "guest") << " before tick " << t;
}

TEST(RollbackInputs, LateBitsRollBackAndRunAgainToTheStateOfTheBitsInTime) {
    constexpr uint32_t Ticks = 420;
    struct Case {
        int32_t delay, window;
        int64_t toGuest, toHost;
    };
    for (const Case c : {Case{1, 12, 0, 0}, Case{0, 12, 0, 0}, Case{1, 12, 2, 5}, Case{0, 4, 3, 1}, Case{2, 30, 9, 14},
                         Case{1, 12, 6, 6}}) {
        SCOPED_TRACE("delay " + std::to_string(c.delay) + ", window " + std::to_string(c.window) + ", lag " +
                     std::to_string(c.toGuest) + "/" + std::to_string(c.toHost));
        // Each case needs its own oracle, since the delay moves both the commands and the first
        // tick with keys.
        const Oracle oracle = RunOracle(c.delay, Ticks + 1);
        Pair pair(c.delay, c.window, c.toGuest, c.toHost);
        pair.RunUntilConfirmed(Ticks);
        ExpectAsOracle(pair.host, oracle, Ticks);
        ExpectAsOracle(pair.guest, oracle, Ticks);
        EXPECT_EQ(pair.rejected, 0u);
        // The keys change every 11 ticks: with bits later than the delay, some predictions fail.
        if (c.toHost > c.delay) {
            EXPECT_GT(pair.host.inputs.Corrections(), 0u);
        }
        // A delay of 1 covers the one round that the guest's bits need even without lag. With a
        // delay of 0 they come after the host has run the tick, so that case is left out.
        if (c.toHost == 0 && c.toGuest == 0 && c.delay > 0) {
            EXPECT_EQ(pair.host.inputs.Corrections(), 0u);
        }
    }
}

TEST(RollbackInputs, ACommandForATickAlreadyRunRollsBackToIt) {
    // The guest's close, stamped for tick 301, reaches the host eight ticks after the bits that announce it.
    Pair pair(1, 12, 0, 0);
    // This also holds back the host's Play on its way to the guest, so the guest may correct too.
    // Only the host's corrections are counted below.
    pair.commandLag = 8;
    const Oracle oracle = RunOracle(1, 400);
    while (pair.host.inputs.NextTick() < 301) pair.Round(400);
    ASSERT_EQ(pair.host.state.match.GameState, GameScreen::StatePlaying);
    bool closedLate = false;
    while (pair.host.inputs.ConfirmedTicks() <= 301) {
        const bool playing = pair.host.state.match.GameState == GameScreen::StatePlaying;
        const uint32_t ranBefore = pair.host.inputs.NextTick();
        pair.Round(400);
        // The round the close arrived in: the host shows the closed match, ended at the close's tick.
        if (playing && pair.host.state.match.GameState != GameScreen::StatePlaying) {
            // The close is issued in round 300 and due in round 308. By then the host has run
            // through tick 307, still within its window of 12.
            EXPECT_GT(ranBefore, 302u) << "the host had run past the close's tick";
            closedLate = true;
        }
    }
    EXPECT_TRUE(closedLate);
    EXPECT_EQ(pair.host.inputs.Corrections(), 1u) << "the keys came in time; only the close was late";
    pair.RunUntilConfirmed(400);
    ExpectAsOracle(pair.host, oracle, 400);
    ExpectAsOracle(pair.guest, oracle, 400);
}

TEST(RollbackInputs, ALagBeyondTheWindowStallsWithEveryUnconfirmedStateKeptAndResumes) {
    constexpr int32_t Window = 6;
    const Oracle oracle = RunOracle(1, 200);
    Pair pair(1, Window, 1, 1);
    pair.RunUntilConfirmed(60);
    pair.held[0] = true;  // nothing reaches the host
    // Forty rounds are far more than the window of 6, so the host is sure to reach its stall
    // inside this loop.
    for (int i = 0; i < 40; ++i) {
        pair.Round(200);
        RollbackInputs& in = pair.host.inputs;
        // Every tick run on predictions can still be restored, and the oldest is right.
        for (uint32_t t = in.ConfirmedTicks(); t <= in.NextTick(); ++t)
            ASSERT_TRUE(in.StateBefore(t, pair.host.state).has_value()) << t;
        ASSERT_EQ(*in.StateBefore(in.ConfirmedTicks(), pair.host.state), oracle.before[in.ConfirmedTicks()]);
    }
    const uint32_t stalledAt = pair.host.inputs.NextTick();
    EXPECT_EQ(stalledAt - pair.host.inputs.ConfirmedTicks(), static_cast<uint32_t>(Window));
    EXPECT_FALSE(pair.host.inputs.MayRun());
    std::set<uint32_t> slots;
    // The ring's Window + 1 slots must hold different ticks. A duplicate would mean that a state
    // still needed had lost its place.
    for (std::size_t s = 0; s <= Window; ++s) slots.insert(pair.host.inputs.SlotTick(s).value());
    EXPECT_EQ(slots.size(), static_cast<std::size_t>(Window) + 1);
    for (uint32_t t = pair.host.inputs.ConfirmedTicks(); t < stalledAt; ++t)
        EXPECT_TRUE(slots.contains(t)) << "the ring lacks unconfirmed tick " << t;

    // The held packets stayed queued and are long due, so the host's next turn takes them all in
    // before its one Correct().
    pair.held[0] = false;
    pair.RunUntilConfirmed(200);
    EXPECT_GT(pair.host.inputs.NextTick(), stalledAt);
    ExpectAsOracle(pair.host, oracle, 200);
    ExpectAsOracle(pair.guest, oracle, 200);
}

TEST(RollbackInputs, EveryEffectIsHeardOnceAndNoneOfTheMatchIsLost) {
    constexpr uint32_t Ticks = 420;
    const Oracle oracle = RunOracle(1, Ticks + 1);
    Pair pair(1, 12, 4, 7);
    pair.RunUntilConfirmed(Ticks);
    for (Machine* m : {&pair.host, &pair.guest}) {
        // Without a rerun, the search for effects heard twice would prove nothing.
        ASSERT_GT(m->inputs.TicksRunAgain(), 0u);
        std::set<Key3> heard;
        for (const Effect& e : m->heard.device.played)
            if (e.tick < Ticks) {
                EXPECT_TRUE(heard.insert({e.tick, e.kind, e.player}).second)
                    << EffectName(e.kind) << " at tick " << e.tick << " heard twice";
            }
        // Checked in this direction only: an effect that sounded on a wrong prediction cannot be
        // taken back, and it passes even if the oracle lacks it.
        for (const Key3& k : oracle.effects)
            if (std::get<0>(k) < Ticks) {
                EXPECT_TRUE(heard.contains(k))
                    << EffectName(std::get<1>(k)) << " at tick " << std::get<0>(k) << " lost";
            }
    }
    EXPECT_GT(oracle.effects.size(), 5u) << "a match with walls, bounces and its end";
}

TEST(RollbackInputs, RefusesBitsThatContradictOrLieBeyondTheWindow) {
    RollbackInputs host(Side::Host, 1, 4, Seed);
    InputRun run;
    run.ackNext = 1;
    run.firstTick = 1;
    run.entries = {Key::Left, Key::Up};
    EXPECT_EQ(host.Receive(run), std::nullopt);
    // Ticks 1 and 2 are already known. Tick 1 repeats its bits, but tick 2 changes from Up to
    // Down.
    run.entries = {Key::Left, Key::Down};
    EXPECT_EQ(host.Receive(run), Reject::Conflict);
    run.firstTick = 0;
    EXPECT_EQ(host.Receive(run), Reject::OutOfWindow) << "before the delay, keys are none by rule";
    // This gives 6, so the two entries are for ticks 6 and 7. The limit is 2 * 1 + 4 = 6, and tick
    // 7 alone has the whole run refused.
    run.firstTick = 1 + 2 + 4 - 1;  // the newest of these would be beyond 2 delay + window
    run.entries = {0, 0};
    EXPECT_EQ(host.Receive(run), Reject::OutOfWindow);
    run.firstTick = 3;
    run.entries = {0x10};  // one command announced, none stamped before
    run.commandsBefore = 0;
    EXPECT_EQ(host.Receive(run), std::nullopt);
    EXPECT_EQ(host.Receive(Command{1, CommandKind::CloseMatch, 4}), Reject::Conflict) << "announced for tick 3";
    EXPECT_EQ(host.Receive(Command{1, CommandKind::CloseMatch, 2}), Reject::OutOfWindow) << "tick 2 is known in full";
    EXPECT_EQ(host.Receive(Command{1, CommandKind::Play, 3}), Reject::Unexpected) << "the guest starts no match";
    RollbackInputs guest(Side::Guest, 1, 4, Seed);
    EXPECT_EQ(guest.Receive(Command{1, CommandKind::Delay, 1, 3}), Reject::Unexpected)
        << "a rollback session's delay is the handshake's: a Delay command would run as a close";
    // The refusals above must leave nothing behind: the same command with the announced tick is
    // still accepted.
    EXPECT_EQ(host.Receive(Command{1, CommandKind::CloseMatch, 3}), std::nullopt);
    EXPECT_EQ(host.Receive(Command{1, CommandKind::CloseMatch, 3}), std::nullopt) << "a copy";
    EXPECT_EQ(host.Receive(Command{3, CommandKind::CloseMatch, 3}), Reject::Unexpected);
}

TEST(RollbackInputs, APeerThatNeverAcknowledgesGetsTheNewestKeptBits) {
    RollbackInputs host(Side::Host, 1, 4, Seed);
    VirtualClock clock;
    ProgramState state(clock);
    Prepare(state);
    Heard heard;
    // Runs well past Span, so both the start, where all bits still fit, and the sliding range
    // after it are covered.
    for (uint32_t i = 0; i < 3 * RollbackInputs::Span; ++i) {
        // Its bits come in time, each saying it has none of the host's.
        if (host.NextTick() >= 1) {
            ASSERT_EQ(host.Receive(InputRun{host.NextTick(), 1, 0, {Key::Up}}), std::nullopt);
        }
        host.Run(state, Key::Left, false, heard);
        const auto run = host.Outgoing();
        ASSERT_TRUE(run.has_value());
        const uint32_t newest = host.NextTick();  // the bits read in the tick just run
        // The run ends at `newest` and spans at most Span ticks: it starts at 1 while newest is
        // Span or less, and at 2 once newest is Span + 1.
        EXPECT_EQ(run->firstTick, newest + 1 > RollbackInputs::Span ? newest + 1 - RollbackInputs::Span : 1u);
        EXPECT_EQ(run->entries, std::vector<uint8_t>(run->entries.size(), Key::Left));
    }
}

}  // namespace
}  // namespace zarvo::net
