// The lockstep input buffer: the run gate, redundancy, acknowledgements, commands, and what it refuses.
#include "net/lockstep_inputs.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <variant>

namespace zarvo::net {
namespace {

// Runs one tick on `side` with these local keys, and returns what it ran with.
TickInputs RunTick(LockstepInputs& side, KeyBits keys) {
    EXPECT_TRUE(side.MayRun());
    TickInputs in = side.Inputs();
    side.Advance(keys);
    return in;
}

InputRun Send(const LockstepInputs& side) {
    auto run = side.Outgoing();
    EXPECT_TRUE(run.has_value());
    return *run;
}

TEST(LockstepInputs, TicksBeforeTheDelayRunWithoutKeysAndKeysActDelayTicksLater) {
    LockstepInputs host(Side::Host, 2), guest(Side::Guest, 2);
    EXPECT_FALSE(host.Outgoing().has_value());
    EXPECT_EQ(RunTick(host, Key::Left).keys, (std::array<KeyBits, 2>{0, 0}));
    EXPECT_EQ(RunTick(host, Key::Up).keys, (std::array<KeyBits, 2>{0, 0}));
    EXPECT_FALSE(host.MayRun()) << "tick 2 needs the guest's bits";
    RunTick(guest, Key::Down);
    ASSERT_EQ(guest.Receive(Send(host)), std::nullopt);
    EXPECT_EQ(RunTick(guest, Key::Right).keys, (std::array<KeyBits, 2>{0, 0}));
    EXPECT_EQ(host.Receive(Send(guest)), std::nullopt);
    EXPECT_EQ(RunTick(host, 0).keys, (std::array<KeyBits, 2>{Key::Left, Key::Down}));
    EXPECT_EQ(RunTick(host, 0).keys, (std::array<KeyBits, 2>{Key::Up, Key::Right}));
    EXPECT_EQ(RunTick(guest, 0).keys, (std::array<KeyBits, 2>{Key::Left, Key::Down}));
}

// After a rejoin both sides go on from the host's tick as from a start: the delay's ticks run without keys,
// and bits from before that tick are refused.
TEST(LockstepInputs, InputsThatGoOnFromALaterTickStartThereAsAtTheStart) {
    LockstepInputs host(Side::Host, 2, 500), guest(Side::Guest, 2, 500);
    EXPECT_EQ(host.NextTick(), 500u);
    EXPECT_FALSE(host.Outgoing().has_value());
    EXPECT_EQ(RunTick(host, Key::Left).keys, (std::array<KeyBits, 2>{0, 0}));
    EXPECT_EQ(RunTick(host, 0).keys, (std::array<KeyBits, 2>{0, 0}));
    EXPECT_FALSE(host.MayRun()) << "tick 502 needs the guest's bits";
    RunTick(guest, Key::Down);
    const InputRun fromGuest = Send(guest);
    EXPECT_EQ(fromGuest.firstTick, 502u);
    InputRun early = fromGuest;
    early.firstTick = 501;
    EXPECT_EQ(host.Receive(early), Reject::OutOfWindow);
    EXPECT_EQ(host.Receive(fromGuest), std::nullopt);
    EXPECT_EQ(RunTick(host, 0).keys, (std::array<KeyBits, 2>{Key::Left, Key::Down}));
    EXPECT_THROW(LockstepInputs(Side::Host, 2, MaxTick), GameError);
}

TEST(LockstepInputs, RepeatedBitsMakeUpForLostPacketsAndDuplicatesChangeNothing) {
    LockstepInputs host(Side::Host, 1), guest(Side::Guest, 1);
    RunTick(guest, Key::Left);  // its bits for tick 1
    const InputRun lost = Send(guest);
    RunTick(host, 0);
    ASSERT_EQ(guest.Receive(Send(host)), std::nullopt);
    RunTick(guest, Key::Up);  // its bits for tick 2, with tick 1's again
    const InputRun second = Send(guest);
    EXPECT_EQ(second.firstTick, 1u);
    EXPECT_EQ(second.entries.size(), 2u);
    ASSERT_EQ(host.Receive(second), std::nullopt);
    EXPECT_EQ(RunTick(host, 0).keys[1], Key::Left);
    EXPECT_EQ(host.Receive(second), std::nullopt) << "the same packet again: a resend, not an error";
    EXPECT_EQ(host.Receive(lost), Reject::Replayed) << "older than what arrived since";
    EXPECT_EQ(RunTick(host, 0).keys[1], Key::Up);
}

TEST(LockstepInputs, AnUnacknowledgedTickIsResentBeyondTheLastSixteen) {
    LockstepInputs host(Side::Host, 10), guest(Side::Guest, 10);
    // The host runs its ten free ticks and ten more on the guest's bits, which all arrive; its own
    // packets all get lost, so the guest still lacks tick 10 when the host's newest bits are for 29.
    for (int i = 0; i < 10; ++i) RunTick(guest, 0);
    for (int i = 0; i < 10; ++i) RunTick(host, static_cast<KeyBits>(i % 16));
    ASSERT_EQ(host.Receive(Send(guest)), std::nullopt);
    for (int i = 0; i < 10; ++i) RunTick(host, 0);
    const InputRun run = Send(host);
    EXPECT_EQ(run.firstTick, 10u);
    EXPECT_EQ(run.entries.size(), 20u);
    EXPECT_EQ(guest.Receive(run), std::nullopt);
    EXPECT_EQ(RunTick(guest, 0).keys[0], 0);
    EXPECT_EQ(RunTick(guest, 0).keys[0], 1);
    // Once acknowledged, only the usual seventeen go out.
    EXPECT_EQ(host.Receive(Send(guest)), std::nullopt);
    EXPECT_EQ(Send(host).entries.size(), static_cast<std::size_t>(RepeatedTicks + 1));
}

TEST(LockstepInputs, RefusesTicksOutsideTheWindowAndBitsThatContradictEarlierOnes) {
    LockstepInputs host(Side::Host, 3);
    InputRun run;
    run.ackNext = 3;
    run.firstTick = 3;
    run.entries = {Key::Left, Key::Up, Key::Right, Key::Down, 0, 0};  // ticks 3..8: newest at 2 * delay + 2
    EXPECT_EQ(host.Receive(run), Reject::OutOfWindow);
    run.entries.pop_back();  // newest tick 7, but the guest may be at most 3 ahead: newest at most 5
    EXPECT_EQ(host.Receive(run), Reject::OutOfWindow);
    run.entries.resize(3);  // ticks 3..5: the guest has run ticks 0..2 and sent its bits up to 5
    EXPECT_EQ(host.Receive(run), std::nullopt);
    InputRun before = run;
    before.firstTick = 2;
    before.entries = {0, Key::Left, Key::Up, Key::Right};
    EXPECT_EQ(host.Receive(before), Reject::OutOfWindow) << "ticks before the delay have no keys";
    InputRun changed = run;
    changed.entries[1] = Key::Down;
    EXPECT_EQ(host.Receive(changed), Reject::Conflict);
    InputRun ackAhead = run;
    ackAhead.ackNext = 4;  // the host has sent nothing yet
    EXPECT_EQ(host.Receive(ackAhead), Reject::OutOfWindow);
    for (int i = 0; i < 3; ++i) RunTick(host, 0);
    EXPECT_EQ(RunTick(host, 0).keys[1], Key::Left) << "the refused packets left nothing behind";
    EXPECT_EQ(RunTick(host, 0).keys[1], Key::Up);
}

TEST(LockstepInputs, ATickWaitsForTheCommandsAnnouncedForIt) {
    LockstepInputs host(Side::Host, 1), guest(Side::Guest, 1);
    RunTick(host, 0);
    const std::optional<Command> play = host.Issue(CommandKind::Play);
    ASSERT_TRUE(play.has_value());
    EXPECT_EQ(play->tick, 2u) << "stamped for NextTick() + delay";
    EXPECT_EQ(play->number, 1u);
    RunTick(guest, 0);
    ASSERT_EQ(host.Receive(Send(guest)), std::nullopt);
    RunTick(host, 0);  // records its bits for tick 2, which announce the command
    ASSERT_EQ(guest.Receive(Send(host)), std::nullopt);
    RunTick(guest, 0);
    EXPECT_FALSE(guest.MayRun()) << "the bits of tick 2 have come, the command they announce not yet";
    ASSERT_EQ(guest.Receive(*play), std::nullopt);
    const TickInputs g = RunTick(guest, 0);
    ASSERT_EQ(host.Receive(Send(guest)), std::nullopt);
    const TickInputs h = RunTick(host, 0);
    const std::vector<StampedCommand> expected = {{Side::Host, CommandKind::Play}};
    EXPECT_EQ(g.commands, expected);
    EXPECT_EQ(h.commands, expected);
    EXPECT_TRUE(RunTick(host, 0).commands.empty()) << "a command runs in its own tick only";
}

// The copies of a command go out until the other side's bits show it has run the command's tick; the first
// of them to arrive is the one taken, and the reliable one that follows changes nothing.
TEST(LockstepInputs, ACommandsCopiesStandInForItUntilTheOtherSideHasRunItsTick) {
    LockstepInputs host(Side::Host, 1), guest(Side::Guest, 1);
    const Command play = *host.Issue(CommandKind::Play);  // for tick 1
    EXPECT_EQ(host.Unconfirmed(), (std::vector<Command>{play}));
    RunTick(host, 0);
    RunTick(guest, 0);
    ASSERT_EQ(guest.Receive(Send(host)), std::nullopt);
    EXPECT_FALSE(guest.MayRun()) << "the reliable packet is lost";
    ASSERT_EQ(guest.Receive(host.Unconfirmed().front()), std::nullopt);
    EXPECT_EQ(RunTick(guest, 0).commands, (std::vector<StampedCommand>{{Side::Host, CommandKind::Play}}));
    EXPECT_EQ(guest.Receive(play), std::nullopt) << "the reliable packet after its copy";
    ASSERT_EQ(host.Receive(Send(guest)), std::nullopt);  // the guest's bits for ticks 1 and 2
    EXPECT_EQ(host.Unconfirmed(), (std::vector<Command>{})) << "the guest has run tick 1";
}

TEST(LockstepInputs, BothSidesCommandsForOneTickRunHostFirst) {
    LockstepInputs host(Side::Host, 2), guest(Side::Guest, 2);
    const Command g = *guest.Issue(CommandKind::CloseMatch);
    const Command h1 = *host.Issue(CommandKind::Play);
    const Command h2 = *host.Issue(CommandKind::CloseMatch);
    EXPECT_EQ(guest.Issue(CommandKind::Play), std::nullopt) << "the guest starts no match";
    ASSERT_EQ(guest.Receive(h1), std::nullopt);
    ASSERT_EQ(guest.Receive(h2), std::nullopt);
    ASSERT_EQ(host.Receive(g), std::nullopt);
    for (int i = 0; i < 2; ++i) {
        RunTick(host, 0);
        RunTick(guest, 0);
    }
    host.Receive(Send(guest));
    guest.Receive(Send(host));
    const std::vector<StampedCommand> expected = {
        {Side::Host, CommandKind::Play}, {Side::Host, CommandKind::CloseMatch}, {Side::Guest, CommandKind::CloseMatch}};
    EXPECT_EQ(RunTick(host, 0).commands, expected);
    EXPECT_EQ(RunTick(guest, 0).commands, expected);
}

TEST(LockstepInputs, RefusesReplayedMisplacedAndForbiddenCommands) {
    LockstepInputs host(Side::Host, 2);
    EXPECT_EQ(host.Receive(Command{1, CommandKind::Play, 3}), Reject::Unexpected) << "the guest's Play";
    EXPECT_EQ(host.Receive(Command{2, CommandKind::CloseMatch, 3}), Reject::Unexpected) << "number 1 missing";
    EXPECT_EQ(host.Receive(Command{1, CommandKind::CloseMatch, 1}), Reject::OutOfWindow) << "before the delay";
    EXPECT_EQ(host.Receive(Command{1, CommandKind::CloseMatch, 5}), Reject::OutOfWindow) << "beyond 2 * delay";
    EXPECT_EQ(host.Receive(Command{1, CommandKind::CloseMatch, 3}), std::nullopt);
    EXPECT_EQ(host.Receive(Command{1, CommandKind::CloseMatch, 3}), std::nullopt) << "a copy: nothing new";
    EXPECT_EQ(host.Receive(Command{1, CommandKind::CloseMatch, 4}), Reject::Conflict) << "number 1 was for tick 3";
    // The guest's bits must announce that command for tick 3, and for no other tick.
    InputRun run;
    run.firstTick = 2;
    run.ackNext = 2;
    run.entries = {0, 0};
    EXPECT_EQ(host.Receive(run), Reject::Conflict);
    run.entries = {0x10, 0};
    EXPECT_EQ(host.Receive(run), Reject::Conflict);
    run.entries = {0, 0x10, 0};
    EXPECT_EQ(host.Receive(run), Reject::OutOfWindow) << "bits for tick 4 would put the guest too far ahead";
    run.entries = {0, 0x10};
    EXPECT_EQ(host.Receive(run), std::nullopt);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(RunTick(host, 0).commands.empty());
    EXPECT_EQ(RunTick(host, 0).commands, (std::vector<StampedCommand>{{Side::Guest, CommandKind::CloseMatch}}));
    EXPECT_FALSE(host.MayRun()) << "tick 4 waits for the guest's bits";
}

// Both sides over a link that delays and loses input packets; commands arrive late but in order. Each
// side must run exactly the same inputs, tick after tick, and neither may stall for good.
TEST(LockstepInputs, TwoSidesOverALossyLinkRunTheSameTicks) {
    for (const int delay : {1, 3, 10}) {
        for (const int lossPercent : {0, 30, 70}) {
            SCOPED_TRACE("delay " + std::to_string(delay) + ", loss " + std::to_string(lossPercent) + " %");
            LockstepInputs sides[2] = {LockstepInputs(Side::Host, delay), LockstepInputs(Side::Guest, delay)};
            std::vector<TickInputs> ran[2];
            struct Flight {
                int64_t at;
                int to;
                std::variant<InputRun, Command> what;
            };
            std::deque<Flight> flights;
            int64_t commandDue[2] = {0, 0};
            std::mt19937 rng(static_cast<uint32_t>(delay * 100 + lossPercent));
            const int64_t latency = 15 * delay;
            const auto lost = [&] { return static_cast<int>(rng() % 100) < lossPercent; };
            for (int64_t now = 0; now < 100000 && (ran[0].size() < 600 || ran[1].size() < 600); now += 5) {
                for (auto it = flights.begin(); it != flights.end();) {
                    if (it->at > now) {
                        ++it;
                        continue;
                    }
                    std::optional<Reject> r =
                        std::visit([&](const auto& m) { return sides[it->to].Receive(m); }, it->what);
                    EXPECT_EQ(r, std::nullopt);
                    it = flights.erase(it);
                }
                for (int s = 0; s < 2; ++s) {
                    LockstepInputs& me = sides[s];
                    // The host starts a match now and then; either side closes one now and then.
                    // A lost command comes later, resent, and holds back the ones behind it.
                    if (rng() % 40 == 0)
                        if (auto c = me.Issue(s == 0 && rng() % 2 ? CommandKind::Play : CommandKind::CloseMatch)) {
                            commandDue[s] = std::max(commandDue[s], now + latency + (lost() ? 4 * latency + 20 : 0));
                            flights.push_back({commandDue[s], 1 - s, *c});
                        }
                    for (int i = 0; i < 2 && me.MayRun(); ++i) {
                        ran[s].push_back(me.Inputs());
                        me.Advance(static_cast<KeyBits>(rng() & Key::All));
                    }
                    // Sent after every frame, as the session resends while it waits.
                    if (auto run = me.Outgoing(); run && !lost()) flights.push_back({now + latency, 1 - s, *run});
                }
            }
            ASSERT_GE(ran[0].size(), 600u);
            ASSERT_GE(ran[1].size(), 600u);
            const std::size_t common = std::min(ran[0].size(), ran[1].size());
            int commands = 0;
            for (std::size_t t = 0; t < common; ++t) {
                ASSERT_EQ(ran[0][t].keys, ran[1][t].keys) << "tick " << t;
                ASSERT_EQ(ran[0][t].commands, ran[1][t].commands) << "tick " << t;
                commands += static_cast<int>(ran[0][t].commands.size());
            }
            EXPECT_GT(commands, 10);
        }
    }
}

}  // namespace
}  // namespace zarvo::net

namespace zarvo::net {
namespace {

// The host raises the delay from 2 to 5 at one tick and lowers it to 2 again at another, over a link that
// loses inputs; each side sets the delay when the command's tick runs, as the session does. Both run the
// same ticks; the ticks a rise opens repeat the last keys given, and the keys read while a fall closes
// ticks are dropped.
TEST(LockstepInputs, ADelayChangeRunsAtOneTickOnBothSidesAndFillsOrDropsByOneRule) {
    for (const int lossPercent : {0, 30}) {
        SCOPED_TRACE("loss " + std::to_string(lossPercent) + " %");
        LockstepInputs sides[2] = {LockstepInputs(Side::Host, 2), LockstepInputs(Side::Guest, 2)};
        std::vector<TickInputs> ran[2];
        struct Flight {
            int64_t at;
            int to;
            std::variant<InputRun, Command> what;
        };
        std::deque<Flight> flights;
        std::mt19937 rng(static_cast<uint32_t>(lossPercent));
        const auto lost = [&] { return static_cast<int>(rng() % 100) < lossPercent; };
        // Keys read at tick n: distinct over any fifteen ticks, and never none.
        const auto keysAt = [](std::size_t n) { return static_cast<KeyBits>(n % 15 + 1); };
        uint32_t rise = 0, fall = 0;
        for (int64_t now = 0; now < 60000 && (ran[0].size() < 300 || ran[1].size() < 300); now += 5) {
            for (auto it = flights.begin(); it != flights.end();) {
                if (it->at > now) {
                    ++it;
                    continue;
                }
                EXPECT_EQ(std::visit([&](const auto& m) { return sides[it->to].Receive(m); }, it->what), std::nullopt);
                it = flights.erase(it);
            }
            LockstepInputs& host = sides[0];
            if ((host.NextTick() == 100 && rise == 0) || (host.NextTick() == 200 && fall == 0)) {
                const auto c = host.Issue(CommandKind::Delay, rise == 0 ? 5 : 2);
                ASSERT_TRUE(c.has_value());
                (rise == 0 ? rise : fall) = c->tick;
                // Reliable: a lost one comes a resend later.
                flights.push_back({now + 20 + (lost() ? 100 : 0), 1, *c});
            }
            for (int s = 0; s < 2; ++s) {
                LockstepInputs& me = sides[s];
                while (me.MayRun() && static_cast<int64_t>(me.NextTick()) * 30 <= now) {
                    TickInputs in = me.Inputs();
                    for (const StampedCommand& c : in.commands)
                        if (c.kind == CommandKind::Delay) me.SetDelay(c.value);
                    ran[s].push_back(in);
                    me.Advance(keysAt(ran[s].size() - 1));
                }
                if (auto run = me.Outgoing(); run && !lost()) flights.push_back({now + 20, 1 - s, *run});
                for (const Command& c : me.Unconfirmed())
                    if (!lost()) flights.push_back({now + 20, 1 - s, c});
            }
        }
        ASSERT_GE(ran[0].size(), 300u);
        ASSERT_GE(ran[1].size(), 300u);
        for (std::size_t t = 0; t < 300; ++t) {
            ASSERT_EQ(ran[0][t].keys, ran[1][t].keys) << "tick " << t;
            ASSERT_EQ(ran[0][t].commands, ran[1][t].commands) << "tick " << t;
        }
        EXPECT_EQ(sides[0].Delay(), 2);
        EXPECT_EQ(sides[1].Delay(), 2);
        ASSERT_EQ(rise, 102u) << "stamped a delay ahead";
        ASSERT_EQ(fall, 205u) << "stamped a delay (5) ahead";
        for (int player = 0; player < 2; ++player) {
            SCOPED_TRACE(player == 0 ? "the host's keys" : "the guest's keys");
            const auto keys = [&](std::size_t t) { return ran[0][t].keys[static_cast<std::size_t>(player)]; };
            EXPECT_EQ(keys(rise + 1), keysAt(rise - 1)) << "before the change: 2 ticks later";
            for (uint32_t t = rise + 2; t < rise + 5; ++t) EXPECT_EQ(keys(t), keysAt(rise - 1)) << "opened tick " << t;
            EXPECT_EQ(keys(rise + 5), keysAt(rise)) << "from the change on: 5 ticks later";
            EXPECT_EQ(keys(fall + 4), keysAt(fall - 1)) << "given before the fall, 5 ticks later";
            EXPECT_EQ(keys(fall + 5), keysAt(fall + 3)) << "the first keys after the fall, 2 ticks later";
            for (std::size_t t = fall; t < fall + 12; ++t)
                for (uint32_t dropped = fall; dropped < fall + 3; ++dropped)
                    EXPECT_NE(keys(t), keysAt(dropped)) << "keys read at " << dropped << " act at " << t;
        }
    }
}

}  // namespace
}  // namespace zarvo::net
