// Two real sessions with the real rules over a delaying, lossy in-memory link, on a virtual clock, in both
// modes: they run one match tick for tick, and a state changed on one side alone is caught by the hash
// exchange; a rollback session runs ahead of the other side's keys only as far as its window.
#include "session/net_session.h"

#include "net/fake_transport.h"
#include "net/link_shaper.h"

#include "core/shared_state.h"
#include "sim/session_recorder.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace zarvo::net {
namespace {

// A player who changes the keys now and then, as a person does.
class RestlessPlayer final : public LocalControls {
public:
    explicit RestlessPlayer(uint32_t seed) : m_rng(seed) {}
    KeyState LocalKeys() override {
        if (m_rng() % 12 == 0) {
            m_keys.fill(0);
            for (const Scan::Code c : {Scan::Left, Scan::Right, Scan::Up, Scan::Down})
                if (m_rng() % 2) m_keys[c] = 0x80;
        }
        return m_keys;
    }
    void LocalWallHit() override {}
    void TickEffects(uint32_t, const TickResult&, const MatchState&) override {}
    void MatchEndEffect(uint32_t, const MatchState&) override {}

private:
    std::mt19937 m_rng;
    KeyState m_keys{};
};

struct Machine {
    Machine(Side side, std::unique_ptr<Transport> link, const VirtualClock& clock, NetMode mode)
        : player(side == Side::Host ? 1 : 2),
          watch(clock),
          session(side, std::move(link), clock, out, side == Side::Host ? "26015" : "127.0.0.1:26015"),
          state(clock) {
        session.SetPlay({mode});
        session.SetProbe(&watch);
        ApplySettings(state.match, {800, 600, 1, 5, 20, 12});
        PlacePlayers(state.match, PlaceMode::Start, 0);
        session.SettingsLoaded(state.match);
    }
    std::ostringstream out;
    RestlessPlayer player;
    sim::SessionRecorder watch;
    NetSession session;
    ProgramState state;
    int script = 0;  // the actions of this side taken so far
};

struct NetMatch : ::testing::TestWithParam<NetMode> {
    VirtualClock time;
    std::unique_ptr<Machine> host, guest;

    void Connect(int32_t delayMs, int32_t lossPercent) {
        guest.reset();
        host.reset();
        FakePair pair = MakeFakePair();
        host = std::make_unique<Machine>(
            Side::Host, std::make_unique<LinkShaper>(std::move(pair.host), time, delayMs, lossPercent, 11), time,
            GetParam());
        guest = std::make_unique<Machine>(
            Side::Guest, std::make_unique<LinkShaper>(std::move(pair.guest), time, delayMs, lossPercent, 12), time,
            GetParam());
        // A side whose handshake is over services its link in its frames.
        const auto waiting = [](Machine& m) {
            if (m.session.Handshake(0) == NetSession::Phase::Handshake) return true;
            m.session.Frame(m.state, m.player);
            return false;
        };
        for (int i = 0; i < 1000; ++i) {
            const bool hostWaits = waiting(*host), guestWaits = waiting(*guest);
            if (!hostWaits && !guestWaits) break;
            time.Advance(5);
        }
        ASSERT_EQ(host->session.CurrentPhase(), NetSession::Phase::Running) << host->session.FailureLine();
        ASSERT_EQ(guest->session.CurrentPhase(), NetSession::Phase::Running) << guest->session.FailureLine();
        guest->session.SettingsLoaded(guest->state.match);
    }
    // The host starts the match, the guest closes it near the end, the host starts another: as a person
    // would, through the menu's Play and a pad's Start.
    static void Act(Machine& m, Side side) {
        const int64_t ran = m.session.MoveTicksRun();
        const auto once = [&](int step, int64_t from, Side by, auto act) {
            if (side == by && m.script == step && ran >= from) {
                act();
                ++m.script;
            }
        };
        const MenuAction play{MenuAction::Kind::StartMatch, GameScreen::StatePlaying};
        once(0, 20, Side::Host, [&] { m.session.TakeAction(play, m.state); });
        once(0, 700, Side::Guest, [&] { m.session.TakeClose(m.state); });
        once(1, 750, Side::Host, [&] { m.session.TakeAction(play, m.state); });
    }
    // Until both sides have run `ticks` on final keys; none runs beyond.
    void RunUntil(int64_t ticks) {
        host->watch.StopAfterMoveTicks(ticks);
        guest->watch.StopAfterMoveTicks(ticks);
        for (int frame = 0;
             frame < 20000 && (host->session.ConfirmedTicks() < ticks || guest->session.ConfirmedTicks() < ticks);
             ++frame)
            RunFrame(true);
    }
    void RunFrame(bool guestRuns) {
        time.Advance(16);
        for (auto [m, side] : {std::pair{host.get(), Side::Host}, std::pair{guest.get(), Side::Guest}}) {
            if (side == Side::Guest && !guestRuns) continue;
            Act(*m, side);
            m->session.Frame(m->state, m->player);
        }
    }
};

TEST_P(NetMatch, BothMachinesPlayTheSameMatchOverADelayingLossyLink) {
    for (const auto& [delayMs, loss] : {std::pair{0, 0}, std::pair{25, 5}, std::pair{75, 20}}) {
        SCOPED_TRACE("one-way delay " + std::to_string(delayMs) + " ms, loss " + std::to_string(loss) + " %");
        Connect(delayMs, loss);
        RunUntil(1200);
        ASSERT_EQ(host->session.MoveTicksRun(), 1200);
        ASSERT_EQ(guest->session.MoveTicksRun(), 1200);
        // Both have run the same ticks: the states must agree, and no hash ever differed on the way.
        EXPECT_EQ(CaptureShared(host->state), CaptureShared(guest->state));
        EXPECT_EQ(host->session.CurrentPhase(), NetSession::Phase::Running) << host->out.str();
        EXPECT_EQ(guest->session.CurrentPhase(), NetSession::Phase::Running) << guest->out.str();
        EXPECT_EQ(host->session.Rejected().Total(), 0u);
        EXPECT_EQ(guest->session.Rejected().Total(), 0u);
        EXPECT_EQ(host->state.match.GameState, GameScreen::StatePlaying);
        EXPECT_NE(host->state.match.MatchResult, MatchOutcome::None) << "the guest's close ended the first match";
        if (GetParam() == NetMode::Rollback) {
            // What was shown ahead was corrected into what both confirmed.
            EXPECT_EQ(CaptureShared(*host->session.ConfirmedState()), CaptureShared(host->state));
            EXPECT_EQ(CaptureShared(*guest->session.ConfirmedState()), CaptureShared(guest->state));
            if (delayMs > 0) {
                EXPECT_GT(host->session.Rollback()->Corrections(), 0u) << "keys arrived late and changed";
            }
        }
    }
}

// The guest stops for two seconds: the host runs ahead on its guesses no further than its window, waits,
// and both go on together when the guest is back.
TEST_P(NetMatch, AnOtherSideThatFallsSilentStallsThisOneAtTheWindowAndBothGoOn) {
    if (GetParam() != NetMode::Rollback) GTEST_SKIP() << "a lockstep side never runs ahead of the other's keys";
    Connect(25, 0);
    RunUntil(100);
    host->watch.StopAfterMoveTicks(std::nullopt);
    guest->watch.StopAfterMoveTicks(std::nullopt);
    const int64_t confirmed = host->session.ConfirmedTicks();
    for (int frame = 0; frame < 125; ++frame) RunFrame(false);
    const RollbackInputs& ahead = *host->session.Rollback();
    EXPECT_EQ(host->session.ConfirmedTicks(), confirmed + ahead.Delay())
        << "the guest stopped at the same tick, its keys given for its delay beyond, and no more";
    EXPECT_EQ(host->session.MoveTicksRun(), host->session.ConfirmedTicks() + ahead.Window());
    RunUntil(400);
    EXPECT_EQ(CaptureShared(host->state), CaptureShared(guest->state));
    const sim::SessionRecorder::Stats st = host->watch.Statistics(host->session);
    EXPECT_GE(st.longestStallMs, 1500) << "the host waited for the guest";
    EXPECT_EQ(host->session.CurrentPhase(), NetSession::Phase::Running) << host->out.str();
}

// One side alone gives player 1 a point at one tick: a change no later placement undoes.
class PointOnOneSide final : public SessionProbe {
public:
    bool MayRun(int64_t movesRun) override { return movesRun < 600; }
    void TickRan(uint32_t tick, ProgramState& state) override {
        if (tick == 500) ++state.match.Players[1].Score;
    }
    void Stalled(int64_t) override {}
    void DelayChanged(int32_t) override {}
    void TimelineShifted(int64_t) override {}
    void LinkClosing(const Transport&) override {}
};

TEST_P(NetMatch, AStateChangedOnOneSideIsCaughtAtTheNextHash) {
    Connect(25, 5);
    PointOnOneSide fault;
    guest->session.SetProbe(&fault);
    RunUntil(600);
    for (Machine* m : {host.get(), guest.get()}) {
        EXPECT_EQ(m->session.CurrentPhase(), NetSession::Phase::Ended);
        EXPECT_EQ(m->out.str().rfind("session ended: Desync at tick 510, score ", 0), 0u) << m->out.str();
    }
    guest->session.SetProbe(&guest->watch);
}

INSTANTIATE_TEST_SUITE_P(BothModes, NetMatch, ::testing::Values(NetMode::Rollback, NetMode::Lockstep),
                         [](const ::testing::TestParamInfo<NetMode>& mode) {
                             return mode.param == NetMode::Rollback ? "Rollback" : "Lockstep";
                         });

}  // namespace
}  // namespace zarvo::net
