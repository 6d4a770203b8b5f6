// The session's parts together with the real rules: two machines over a delaying, lossy in-memory link
// run one match tick for tick, and a state changed on one side alone is caught by the hash exchange.
#include "net/fake_transport.h"
#include "net/link_shaper.h"
#include "net/lockstep_inputs.h"
#include "net/shared_timeline.h"
#include "net/state_hash.h"

#include "core/match_timers.h"
#include "core/movement.h"

#include <gtest/gtest.h>

#include <random>

namespace zarvo::net {
namespace {

// Placements draw their seed from the session and the tick instead of the time of day.
class SessionClock final : public Clock {
public:
    SessionClock(const VirtualClock& time, uint64_t sessionSeed) : m_time(time), m_seed(sessionSeed) {}
    uint32_t tick = 0;
    int64_t NowMs() const override { return m_time.NowMs(); }
    float SecondsSinceMidnight() const override { return m_time.SecondsSinceMidnight(); }
    LocalDateTime LocalNow() const override { return m_time.LocalNow(); }
    uint32_t Seed() const override { return PlacementSeed(m_seed, tick); }

private:
    const VirtualClock& m_time;
    uint64_t m_seed;
};

void HoldKeys(KeyState& held, int player, KeyBits bits) {
    const auto at = [player](int first, int second) { return static_cast<size_t>(player == 1 ? first : second); };
    const size_t left = at(Scan::Left, Scan::A), right = at(Scan::Right, Scan::D);
    const size_t up = at(Scan::Up, Scan::W), down = at(Scan::Down, Scan::S);
    held[left] = bits & Key::Left ? 0x80 : 0;
    held[right] = bits & Key::Right ? 0x80 : 0;
    held[up] = bits & Key::Up ? 0x80 : 0;
    held[down] = bits & Key::Down ? 0x80 : 0;
}

struct Machine {
    Machine(Side own, std::unique_ptr<Transport> wire, const VirtualClock& time, int32_t delay)
        : side(own),
          link(std::move(wire)),
          clock(time, 0x5eed),
          timers(clock),
          inputs(own, delay),
          timeline(time.NowMs()),
          rng(own == Side::Host ? 1 : 2) {
        ApplySettings(match, {800, 600, 1, 5, 20, 12});
        PlacePlayers(match, PlaceMode::Start, 0);
    }

    Side side;
    std::unique_ptr<Transport> link;
    SessionClock clock;
    MatchState match;
    KeyState keys{};
    MatchTimers timers;
    LockstepInputs inputs;
    HashExchange hashes;
    SharedTimeline timeline;
    RejectCounts rejected;
    std::mt19937 rng;
    KeyBits holding = 0;
    uint32_t corruptAt = 0;  // a fault of this side alone, for the desync test
    int script = 0;          // the commands of this side given so far

    void Send(const Message& m) { link->Send(ChannelOf(m), EncodePacket(m)); }

    void Receive() {
        std::vector<TransportEvent> events;
        link->Service(events, 0);
        for (const TransportEvent& e : events) {
            if (e.kind != TransportEvent::Kind::Received) continue;
            const Decoded d = DecodePacket(e.bytes);
            std::optional<Reject> r;
            if (!d.ok) r = d.reason;
            else if (ChannelOf(d.message) != e.channel) r = Reject::WrongChannel;
            else if (const auto* run = std::get_if<InputRun>(&d.message)) r = inputs.Receive(*run);
            else if (const auto* c = std::get_if<Command>(&d.message)) r = inputs.Receive(*c);
            else if (const auto* h = std::get_if<StateHash>(&d.message)) r = hashes.Receive(*h, inputs.NextTick());
            else r = Reject::Unexpected;
            if (r) rejected.Add(*r);
        }
    }

    bool RunMove() {
        if (!inputs.MayRun()) return false;
        const TickInputs in = inputs.Inputs();
        for (const StampedCommand& c : in.commands) {
            if (c.kind == CommandKind::Play) {
                match.GameState = GameScreen::StatePlaying;
                timers.tmrMove.SetEnabled(true);
                timers.tmrTimeLimit.SetEnabled(true);
            } else {
                timers.tmrMove.SetEnabled(false);
                timers.tmrTimeLimit.SetEnabled(false);
                EndMatch(match);
            }
        }
        HoldKeys(keys, 1, in.keys[0]);
        HoldKeys(keys, 2, in.keys[1]);
        clock.tick = inputs.NextTick();
        if (timers.tmrMove.Enabled() && MoveTick(match, keys, clock.Seed()).escapeSeen) {
            timers.tmrMove.SetEnabled(false);
            timers.tmrTimeLimit.SetEnabled(false);
        }
        if (corruptAt != 0 && inputs.NextTick() == corruptAt) match.Players[1].X += 1e-9;
        // Each player changes its keys now and then, as a person does.
        if (rng() % 12 == 0) holding = static_cast<KeyBits>(rng() & Key::All);
        inputs.Advance(holding);
        if (const auto out = inputs.Outgoing()) Send(*out);
        const uint32_t ran = inputs.NextTick();
        if (HashExchange::IsHashTick(ran)) {
            const uint64_t h = SharedStateHash(match, {timers.tmrMove.Enabled(), timers.tmrTimeLimit.Enabled()});
            hashes.RecordLocal(ran, h);
            Send(StateHash{ran, h});
        }
        return true;
    }

    void Frame(int64_t now) {
        Receive();
        // The host starts the match once, and closes it near the end; the guest closes one in between.
        const auto once = [&](int step, uint32_t from, Side by, CommandKind kind) {
            if (side == by && script == step && inputs.NextTick() >= from) {
                Send(*inputs.Issue(kind));
                ++script;
            }
        };
        once(0, 20, Side::Host, CommandKind::Play);
        once(0, 700, Side::Guest, CommandKind::CloseMatch);
        once(1, 750, Side::Host, CommandKind::Play);
        const int ran = timeline.RunDue(now, [&](const DueTick& t) {
            if (t.kind == TickKind::Move) return RunMove();
            if (timers.tmrTimeLimit.Enabled()) ClockTick(match);
            return true;
        });
        // Waiting: say again what was said, so that a lost packet cannot stall both sides for good.
        if (ran == 0)
            if (const auto out = inputs.Outgoing()) Send(*out);
    }
};

struct LockstepMatch : ::testing::Test {
    VirtualClock time;
    std::unique_ptr<Machine> host, guest;

    void Connect(int32_t delayMs, int32_t lossPercent) {
        FakePair pair = MakeFakePair();
        const int32_t delay = InputDelayFor(2 * delayMs);
        host = std::make_unique<Machine>(
            Side::Host, std::make_unique<LinkShaper>(std::move(pair.host), time, delayMs, lossPercent, 11), time,
            delay);
        guest = std::make_unique<Machine>(
            Side::Guest, std::make_unique<LinkShaper>(std::move(pair.guest), time, delayMs, lossPercent, 12), time,
            delay);
    }
    void RunUntil(uint32_t ticks) {
        for (int frame = 0; frame < 20000 && (host->inputs.NextTick() < ticks || guest->inputs.NextTick() < ticks);
             ++frame) {
            time.Advance(16);
            host->Frame(time.NowMs());
            guest->Frame(time.NowMs());
        }
    }
};

TEST_F(LockstepMatch, BothMachinesPlayTheSameMatchOverADelayingLossyLink) {
    for (const auto& [delayMs, loss] : {std::pair{0, 0}, std::pair{25, 5}, std::pair{75, 20}}) {
        SCOPED_TRACE("one-way delay " + std::to_string(delayMs) + " ms, loss " + std::to_string(loss) + " %");
        Connect(delayMs, loss);
        RunUntil(1200);
        ASSERT_GE(host->inputs.NextTick(), 1200u);
        ASSERT_GE(guest->inputs.NextTick(), 1200u);
        EXPECT_EQ(host->hashes.Desync(), std::nullopt);
        EXPECT_EQ(guest->hashes.Desync(), std::nullopt);
        EXPECT_EQ(host->rejected.Total(), 0u);
        EXPECT_EQ(guest->rejected.Total(), 0u);
        // The last hash both have sent is of the same tick; so the states must agree there too.
        const auto level = [&] {
            return host->inputs.NextTick() == guest->inputs.NextTick() &&
                   HashExchange::IsHashTick(host->inputs.NextTick());
        };
        for (int i = 0; i < 2000 && !level(); ++i)
            RunUntil(std::max(host->inputs.NextTick(), guest->inputs.NextTick()) + 1);
        ASSERT_TRUE(level());
        EXPECT_EQ(
            SharedStateHash(host->match, {host->timers.tmrMove.Enabled(), host->timers.tmrTimeLimit.Enabled()}),
            SharedStateHash(guest->match, {guest->timers.tmrMove.Enabled(), guest->timers.tmrTimeLimit.Enabled()}));
        EXPECT_EQ(host->match.GameState, GameScreen::StatePlaying);
        EXPECT_NE(host->match.MatchResult, MatchOutcome::None) << "the guest's close ended the first match on both";
        EXPECT_NE(host->match.Players[1].X, 349) << "the balls moved";
    }
}

TEST_F(LockstepMatch, AStateChangedOnOneSideIsCaughtAtTheNextHash) {
    Connect(25, 5);
    guest->corruptAt = 500;
    RunUntil(600);
    EXPECT_EQ(host->hashes.Desync(), 510u);
    EXPECT_EQ(guest->hashes.Desync(), 510u);
}

}  // namespace
}  // namespace zarvo::net
