// Two real sessions with the real rules over a delaying, lossy in-memory link, on a virtual clock: they
// run one match tick for tick, and a state changed on one side alone is caught by the hash exchange.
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
    Machine(Side side, std::unique_ptr<Transport> link, const VirtualClock& clock)
        : player(side == Side::Host ? 1 : 2),
          watch(clock),
          session(side, std::move(link), clock, out, side == Side::Host ? "26015" : "127.0.0.1:26015"),
          state(clock) {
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

struct LockstepMatch : ::testing::Test {
    VirtualClock time;
    std::unique_ptr<Machine> host, guest;

    void Connect(int32_t delayMs, int32_t lossPercent) {
        guest.reset();
        host.reset();
        FakePair pair = MakeFakePair();
        host = std::make_unique<Machine>(
            Side::Host, std::make_unique<LinkShaper>(std::move(pair.host), time, delayMs, lossPercent, 11), time);
        guest = std::make_unique<Machine>(
            Side::Guest, std::make_unique<LinkShaper>(std::move(pair.guest), time, delayMs, lossPercent, 12), time);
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
    void RunUntil(int64_t ticks) {
        host->watch.StopAfterMoveTicks(ticks);
        guest->watch.StopAfterMoveTicks(ticks);
        for (int frame = 0;
             frame < 20000 && (host->session.MoveTicksRun() < ticks || guest->session.MoveTicksRun() < ticks);
             ++frame) {
            time.Advance(16);
            for (auto [m, side] : {std::pair{host.get(), Side::Host}, std::pair{guest.get(), Side::Guest}}) {
                Act(*m, side);
                m->session.Frame(m->state, m->player);
            }
        }
    }
};

TEST_F(LockstepMatch, BothMachinesPlayTheSameMatchOverADelayingLossyLink) {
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
    }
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

TEST_F(LockstepMatch, AStateChangedOnOneSideIsCaughtAtTheNextHash) {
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

}  // namespace
}  // namespace zarvo::net
