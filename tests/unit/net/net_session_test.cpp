// The session's handshake over the in-memory link: what each side accepts, refuses and says about it.
#include "session/net_session.h"

#include "net/build_identity.h"
#include "net/fake_transport.h"
#include "net/link_shaper.h"

#include "core/game_program.h"
#include "core/match.h"
#include "core/menu.h"
#include "core/screens.h"
#include "core/shared_state.h"
#include "sim/recording_display.h"
#include "sim/session_recorder.h"
#include "sim/state_fields.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <set>
#include <sstream>

namespace zarvo::net {
namespace {

// These tests are of the lockstep session, whose delay follows the link; the rollback session has its own.
template <typename... Args>
std::unique_ptr<NetSession> LockstepSession(Args&&... args) {
    auto session = std::make_unique<NetSession>(std::forward<Args>(args)...);
    session->SetPlay({NetMode::Lockstep});
    return session;
}

struct Handshake : ::testing::Test {
    VirtualClock clock;
    std::ostringstream hostOut, guestOut;
    sim::SessionRecorder hostWatch{clock}, guestWatch{clock};
    std::unique_ptr<NetSession> host, guest;
    MatchState hostMatch, guestMatch;
    FakeTransport* hostEnd = nullptr;

    void SetUp() override {
        FakePair pair = MakeFakePair();
        hostEnd = pair.host.get();
        host = LockstepSession(Side::Host, std::move(pair.host), clock, hostOut, "26015");
        guest = LockstepSession(Side::Guest, std::move(pair.guest), clock, guestOut, "127.0.0.1:26015");
        Watch();
        ApplySettings(hostMatch, {1024, 768, 1, 5, 10, 20});
        ApplySettings(guestMatch, {640, 480, 0, 2, 3, 50});
    }
    void Watch() {
        host->SetProbe(&hostWatch);
        guest->SetProbe(&guestWatch);
    }
    // Both sides' passes until neither waits any more, on a clock that moves 10 ms a pass.
    void Run() {
        host->SettingsLoaded(hostMatch);
        for (int i = 0; i < 100 && (host->CurrentPhase() == NetSession::Phase::Handshake ||
                                    guest->CurrentPhase() == NetSession::Phase::Handshake);
             ++i) {
            host->Handshake(0);
            guest->Handshake(0);
            clock.Advance(10);
        }
    }
};

TEST_F(Handshake, TheGuestTakesTheHostsFieldAndSettingsAndBothAgreeOnTheDelay) {
    EXPECT_EQ(host->Status(), "Waiting for a player on port 26015...");
    EXPECT_EQ(guest->Status(), "Connecting to 127.0.0.1:26015...");
    Run();
    ASSERT_EQ(host->CurrentPhase(), NetSession::Phase::Running) << host->FailureLine();
    ASSERT_EQ(guest->CurrentPhase(), NetSession::Phase::Running) << guest->FailureLine();
    EXPECT_EQ(host->Delay(), guest->Delay());
    guest->SettingsLoaded(guestMatch);
    EXPECT_EQ(SettingsOf(guestMatch), SettingsOf(hostMatch));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(guest->Field(w, h));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_FALSE(host->Field(w, h)) << "the host opens its own field from its settings";
    EXPECT_EQ(host->FrameRateSuffix(), "  rtt 0 ms  loss 0%  delay " + std::to_string(host->Delay()))
        << "nothing measured yet";
}

// A rollback session plays with the host's input delay and window on both sides, whatever the guest's own.
TEST_F(Handshake, ARollbackGuestTakesTheHostsInputDelayAndWindow) {
    host->SetPlay({NetMode::Rollback, 0, 20});
    guest->SetPlay({NetMode::Rollback, 3, 5});
    Run();
    ASSERT_EQ(guest->CurrentPhase(), NetSession::Phase::Running) << guest->FailureLine();
    for (const NetSession* side : {host.get(), guest.get()}) {
        EXPECT_EQ(side->Mode(), NetMode::Rollback);
        ASSERT_NE(side->Rollback(), nullptr);
        EXPECT_EQ(side->Delay(), 0);
        EXPECT_EQ(side->Rollback()->Window(), 20);
    }
    EXPECT_EQ(host->FrameRateSuffix(), "  rtt 0 ms  loss 0%  delay 0  rollback");
}

// The refused guest ends with a line saying why; the host shows its own line for three seconds, then its
// waiting line again, and takes the next guest that comes.
TEST_F(Handshake, ARefusedGuestIsToldWhyAndTheHostWaitsForTheNext) {
    struct Case {
        const char* what;
        std::function<void(Handshake&)> arrange;
        const char* hostLine;
        const char* guestLine;
    };
    const std::vector<Case> cases = {
        {"another version",
         [](Handshake& t) {
             BuildIdentity other = ThisBuild();
             other.version = "0.9";
             t.guest->SetIdentity(other);
         },
         "Different builds: this is zarvo ", "Refused by the other player. Different builds: this is zarvo 0.9"},
        {"a field the guest cannot hold", [](Handshake& t) { t.guest->SetMaxField(800, 600); },
         "The other player's screen cannot hold the field of 1024x768 (at most 800x600)",
         "Refused by the host: this screen cannot hold its field of 1024x768"},
        {"a wrong session code",
         [](Handshake& t) {
             t.host->SetCode("swordfish");
             t.guest->SetCode("sword");
         },
         "A player with a wrong session code was refused", "Refused by the host: wrong session code"},
        {"no session code, and another version, which the host does not reveal",
         [](Handshake& t) {
             t.host->SetCode("swordfish");
             BuildIdentity other = ThisBuild();
             other.version = "0.9";
             t.guest->SetIdentity(other);
         },
         "A player with a wrong session code was refused", "Refused by the host: wrong session code"},
        {"a guest that plays rollback", [](Handshake& t) { t.guest->SetPlay({NetMode::Rollback}); },
         "Different network modes: this game plays lockstep, the other player rollback (set [Net] Rollback the same "
         "on both)",
         "Refused by the other player. Different network modes: this game plays rollback, the other player "
         "lockstep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.arrange(*this);
        Run();
        EXPECT_EQ(guest->CurrentPhase(), NetSession::Phase::Ended);
        EXPECT_EQ(guest->FailureLine().rfind(c.guestLine, 0), 0u) << guest->FailureLine();
        ASSERT_EQ(host->CurrentPhase(), NetSession::Phase::Handshake) << host->FailureLine();
        EXPECT_EQ(host->Status().rfind(c.hostLine, 0), 0u) << host->Status();
        clock.Advance(NetSession::RefusalShownMs);
        EXPECT_EQ(host->Status(), "Waiting for a player on port 26015...");

        guest = LockstepSession(Side::Guest, hostEnd->NextGuest(), clock, guestOut, "127.0.0.1:26015");
        if (std::string(c.what).find("code") != std::string::npos) guest->SetCode("swordfish");
        Run();
        EXPECT_EQ(host->CurrentPhase(), NetSession::Phase::Running) << host->FailureLine();
        EXPECT_EQ(guest->CurrentPhase(), NetSession::Phase::Running) << guest->FailureLine();
    }
}

// A stranger at the host's port: one that connects and says nothing is let go after three seconds, one of
// another protocol is told so; the host waits on through both and takes the guest that follows.
TEST_F(Handshake, StrangersDoNotEndTheHostsWait) {
    host->SettingsLoaded(hostMatch);
    std::vector<TransportEvent> events;
    std::unique_ptr<FakeTransport> stranger = hostEnd->NextGuest();
    stranger->Service(events, 0);
    for (int64_t waited = 0; waited < NetSession::HelloWaitMs; waited += 100) {
        ASSERT_EQ(host->Handshake(0), NetSession::Phase::Handshake);
        EXPECT_TRUE(stranger->Connected()) << waited << " ms";
        clock.Advance(100);
    }
    EXPECT_EQ(host->Handshake(0), NetSession::Phase::Handshake);
    EXPECT_FALSE(stranger->Connected()) << "dropped after 3 s of silence";

    stranger = hostEnd->NextGuest();
    stranger->Service(events, 0);
    Hello foreign;
    foreign.protocol = 99;
    foreign.build = ThisBuild();
    stranger->Send(Channel::Reliable, EncodePacket(foreign));
    EXPECT_EQ(host->Handshake(0), NetSession::Phase::Handshake);
    EXPECT_EQ(host->Status(),
              "Different protocols: this game speaks " + std::to_string(ProtocolVersion) + ", the other player's 99");
    events.clear();
    stranger->Service(events, 0);
    ASSERT_FALSE(events.empty());
    const Decoded told = DecodePacket(events[0].bytes);
    ASSERT_TRUE(told.ok);
    EXPECT_EQ(std::get<Refusal>(told.message).reason, RefusalReason::Protocol);

    guest = LockstepSession(Side::Guest, hostEnd->NextGuest(), clock, guestOut, "127.0.0.1:26015");
    Run();
    EXPECT_EQ(host->CurrentPhase(), NetSession::Phase::Running) << host->FailureLine();
    EXPECT_EQ(guest->CurrentPhase(), NetSession::Phase::Running) << guest->FailureLine();
}

// A host that ignores what the guest said it holds: its field is refused before the guest takes anything
// of it, at most 4096 x 4096 whatever the renderer could hold.
TEST_F(Handshake, AGuestRefusesAFieldBeyondWhatItHoldsBeforeTakingIt) {
    for (const int32_t side : {4097, MaxFieldSide}) {
        SCOPED_TRACE(side);
        FakePair pair = MakeFakePair();
        NetSession joining(Side::Guest, std::move(pair.guest), clock, guestOut, "10.0.0.9:26015");
        joining.SetPlay({NetMode::Lockstep});
        joining.SetMaxField(MaxFieldSide, MaxFieldSide);
        std::vector<TransportEvent> events;
        pair.host->Service(events, 0);
        joining.Handshake(0);
        pair.host->Send(
            Channel::Reliable,
            EncodePacket(Welcome{ProtocolVersion, ThisBuild(), {side, side, 0, 2, 3, 50}, 1, NetMode::Lockstep, 2}));
        EXPECT_EQ(joining.Handshake(0), NetSession::Phase::Ended);
        EXPECT_EQ(joining.FailureLine(), "This screen cannot hold the host's field of " + std::to_string(side) + "x" +
                                             std::to_string(side) + " (at most 4096x4096)");
        int32_t w = 0, h = 0;
        EXPECT_FALSE(joining.Field(w, h)) << "nothing of the host's settings was taken";
    }
}

TEST_F(Handshake, AGuestWithNoAnswerGivesUpAfterTenSeconds) {
    FakePair pair = MakeFakePair();  // the host's end never answers
    NetSession alone(Side::Guest, std::move(pair.guest), clock, guestOut, "10.0.0.9:26015");
    for (int i = 0; i < 999 && alone.Handshake(0) == NetSession::Phase::Handshake; ++i) clock.Advance(100);
    EXPECT_EQ(alone.FailureLine(), "Cannot reach 10.0.0.9:26015");
    EXPECT_GE(clock.NowMs(), NetSession::ReachMs);
    EXPECT_LE(clock.NowMs(), NetSession::ReachMs + 100);
}

// No keys held and no pads: each tick reads an idle machine.
struct IdleControls final : LocalControls {
    KeyState LocalKeys() override { return KeyState{}; }
    void LocalWallHit() override {}
    void TickEffects(uint32_t, const TickResult&, const MatchState&) override {}
    void MatchEndEffect(uint32_t, const MatchState&) override {}
};

// A restarted guest takes a running match from the host only as one this game could be in; anything else
// ends its handshake before any of it is used.
TEST_F(Handshake, AReturningGuestTakesOnlyAMatchThisGameCouldBeIn) {
    const SessionSettings settings{800, 600, 1, 0, 10, 20};
    struct Case {
        std::string name;
        std::function<void(MatchState&)> change;
        bool taken;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> table = {
        {"a match as it runs", [](MatchState&) {}, true},
        {"another field than the host's settings", [](MatchState& m) { m.dispX = 1024; }, false},
        {"another point limit", [](MatchState& m) { m.FragLimit = 99; }, false},
        {"a position that is not a number", [=](MatchState& m) { m.Players[1].X = nan; }, false},
        {"a ball far off the field", [](MatchState& m) { m.Players[2].Y = 1e9; }, false},
        {"a speed beyond any", [](MatchState& m) { m.Players[2].MX = 1e12; }, false},
        {"a negative score", [](MatchState& m) { m.Players[1].Score = -1; }, false},
        {"an outcome of no kind", [](MatchState& m) { m.MatchResult = static_cast<MatchOutcome>(7); }, false},
        {"a hitter of no player", [](MatchState& m) { m.LastHitter = 3; }, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        ProgramState hosts(clock);
        ApplySettings(hosts.match, settings);
        StartMatch(hosts);
        hosts.match.Players[1].Score = 2;
        c.change(hosts.match);
        FakePair pair = MakeFakePair();
        NetSession joining(Side::Guest, std::move(pair.guest), clock, guestOut, "10.0.0.9:26015");
        joining.SetPlay({NetMode::Lockstep});
        // Held at the host's tick, to compare.
        guestWatch.StopAfterMoveTicks(300);
        joining.SetProbe(&guestWatch);
        std::vector<TransportEvent> events;
        pair.host->Service(events, 0);
        joining.Handshake(0);
        const Resume resume{Welcome{ProtocolVersion, ThisBuild(), settings, 7, NetMode::Lockstep, 2}, 300, 9,
                            CaptureShared(hosts).bytes};
        pair.host->Send(Channel::Reliable, EncodePacket(resume));
        if (!c.taken) {
            EXPECT_EQ(joining.Handshake(0), NetSession::Phase::Ended);
            EXPECT_EQ(joining.FailureLine(), "The host's match cannot be taken");
            continue;
        }
        ASSERT_EQ(joining.Handshake(0), NetSession::Phase::Running) << joining.FailureLine();
        EXPECT_EQ(joining.MoveTicksRun(), 300);
        ProgramState mine(clock);
        joining.SettingsLoaded(mine.match);
        IdleControls idle;
        joining.Frame(mine, idle);
        EXPECT_EQ(CaptureShared(mine), CaptureShared(hosts));
    }
}

// A link in front of another that passes everything on; the faulty links below change what they need.
class Forwarding : public Transport {
public:
    explicit Forwarding(std::unique_ptr<Transport> inner) : m_inner(std::move(inner)) {}
    void Send(Channel channel, std::span<const uint8_t> bytes) override { m_inner->Send(channel, bytes); }
    void Service(std::vector<TransportEvent>& events, int waitMs) override { m_inner->Service(events, waitMs); }
    void Close() override { m_inner->Close(); }
    bool Connected() const override { return m_inner->Connected(); }
    int64_t RoundTripMs() const override { return m_inner->RoundTripMs(); }
    uint64_t BytesSent() const override { return m_inner->BytesSent(); }
    uint64_t BytesReceived() const override { return m_inner->BytesReceived(); }

protected:
    std::unique_ptr<Transport> m_inner;
};

// A link whose reliable channel loses every command, and which never sends it again.
class CommandsLost final : public Forwarding {
public:
    using Forwarding::Forwarding;
    void Send(Channel channel, std::span<const uint8_t> bytes) override {
        const Decoded d = DecodePacket(bytes);
        if (channel == Channel::Reliable && d.ok && std::holds_alternative<Command>(d.message)) return;
        m_inner->Send(channel, bytes);
    }
};

// The host starts a match with its Play while the guest has not yet taken the Welcome; both then play on
// until `ticks` movement ticks have run.
struct PlayStart : Handshake {
    IdleControls controls;
    ProgramState hostState{clock}, guestState{clock};

    void StartAndPlay(int64_t ticks) {
        host->SettingsLoaded(hostMatch);
        guest->Handshake(0);  // connected: the Hello goes out
        host->Handshake(0);   // the Hello: the host's timeline starts and the Welcome goes out
        ASSERT_EQ(host->CurrentPhase(), NetSession::Phase::Running) << host->FailureLine();
        ASSERT_EQ(guest->CurrentPhase(), NetSession::Phase::Handshake);
        hostState.match = hostMatch;
        ASSERT_TRUE(host->TakeAction({MenuAction::Kind::StartMatch, GameScreen::StatePlaying}, hostState));
        for (int i = 0; i < 5; ++i) {
            clock.Advance(10);
            host->Frame(hostState, controls);
        }
        ASSERT_EQ(guest->Handshake(0), NetSession::Phase::Running) << guest->FailureLine();
        guestState.match = guestMatch;
        guest->SettingsLoaded(guestState.match);

        hostWatch.StopAfterMoveTicks(ticks);
        guestWatch.StopAfterMoveTicks(ticks);
        for (int i = 0; i < ticks * 4; ++i) {
            clock.Advance(10);
            host->Frame(hostState, controls);
            guest->Frame(guestState, controls);
        }
    }
    void ExpectSameMatch(int64_t ticks) {
        EXPECT_EQ(guestState.match.GameState, GameScreen::StatePlaying);
        EXPECT_EQ(hostState.match.GameState, GameScreen::StatePlaying);
        EXPECT_EQ(guest->MoveTicksRun(), ticks) << "the guest stalled";
        EXPECT_EQ(sim::SharedStateJson(guestState, guest->MoveTicksRun(), NetSession::HashOf(guestState)),
                  sim::SharedStateJson(hostState, host->MoveTicksRun(), NetSession::HashOf(hostState)));
    }
};

// The host's first packets overtake a Welcome that had to be sent again, so the guest takes the Welcome and
// the host's Play in one batch; the Play is reliable and never comes again, so dropping it would leave the
// guest waiting for it at the Play's tick for good.
TEST_F(PlayStart, ACommandThatArrivesWithTheWelcomeIsKept) {
    StartAndPlay(60);
    ExpectSameMatch(60);
    EXPECT_EQ(guest->Rejected().Count(Reject::Conflict), 0u) << "the Play's copies agree with it";
}

// A reliable packet lost on the way waits for the link to send it again, which takes longer than the
// input delay covers; the command's copies with the inputs keep the guest from waiting for it.
TEST_F(PlayStart, ACommandWhoseReliablePacketIsLostArrivesInItsCopies) {
    FakePair pair = MakeFakePair();
    host = LockstepSession(Side::Host, std::make_unique<CommandsLost>(std::move(pair.host)), clock, hostOut, "26015");
    guest = LockstepSession(Side::Guest, std::move(pair.guest), clock, guestOut, "127.0.0.1:26015");
    Watch();
    StartAndPlay(60);
    ExpectSameMatch(60);
    const sim::SessionRecorder::Stats stats = guestWatch.Statistics(*guest);
    EXPECT_LE(stats.longestStallMs, 30) << "the copy goes out with the bits that announce the command";
}

// A reliable channel that loses one kind of message once and has it again `holdMs` later, holding back
// what was sent reliably after it, as a resend does; the inputs channel goes on meanwhile, losing that
// message's copies too if asked.
class ResentOnce final : public Forwarding {
public:
    ResentOnce(std::unique_ptr<Transport> inner, const Clock& clock, std::size_t messageIndex, int64_t holdMs,
               bool copiesLost)
        : Forwarding(std::move(inner)),
          m_clock(clock),
          m_index(messageIndex),
          m_holdMs(holdMs),
          m_copiesLost(copiesLost) {}
    void Send(Channel channel, std::span<const uint8_t> bytes) override {
        Release();
        const Decoded d = DecodePacket(bytes);
        if (channel == Channel::Inputs && m_copiesLost && d.ok && d.message.index() == m_index) return;
        if (channel == Channel::Reliable && m_releaseAt < 0 && d.ok && d.message.index() == m_index)
            m_releaseAt = m_clock.NowMs() + m_holdMs;
        if (channel == Channel::Reliable && m_releaseAt >= 0 && !m_released)
            m_held.emplace_back(bytes.begin(), bytes.end());
        else m_inner->Send(channel, bytes);
    }
    void Service(std::vector<TransportEvent>& events, int waitMs) override {
        Release();
        m_inner->Service(events, waitMs);
    }

private:
    void Release() {
        if (m_released || m_releaseAt < 0 || m_clock.NowMs() < m_releaseAt) return;
        m_released = true;
        for (const auto& bytes : m_held) m_inner->Send(Channel::Reliable, bytes);
        m_held.clear();
    }
    const Clock& m_clock;
    std::size_t m_index;
    int64_t m_holdMs;
    bool m_copiesLost;
    int64_t m_releaseAt = -1;
    bool m_released = false;
    std::vector<std::vector<uint8_t>> m_held;
};

// A handshake message whose reliable packet is sent again half a second late: its copies stand in for it,
// and where they are lost too the timelines still end up together. One left half a second behind the
// other would have one side wait at every tick of the session.
TEST_F(Handshake, TimelinesKeepTogetherWhenAHandshakeMessageIsSentAgain) {
    struct Case {
        const char* what;
        std::size_t message;  // which message is resent
        bool fromHost;
        bool copiesLost;
    };
    const Message welcome = Welcome{}, hello = Hello{};
    const Case cases[] = {
        {"the Welcome", welcome.index(), true, false},
        {"the Hello", hello.index(), false, false},
        {"the Welcome and its copies", welcome.index(), true, true},
        {"the Hello and its copies", hello.index(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePair pair = MakeFakePair();
        std::unique_ptr<Transport> hostLink = std::move(pair.host), guestLink = std::move(pair.guest);
        (c.fromHost ? hostLink : guestLink) = std::make_unique<ResentOnce>(std::move(c.fromHost ? hostLink : guestLink),
                                                                           clock, c.message, 500, c.copiesLost);
        host = LockstepSession(Side::Host, std::move(hostLink), clock, hostOut, "26015");
        guest = LockstepSession(Side::Guest, std::move(guestLink), clock, guestOut, "127.0.0.1:26015");
        sim::SessionRecorder hostSeen{clock}, guestSeen{clock};
        host->SetProbe(&hostSeen);
        guest->SetProbe(&guestSeen);
        host->SettingsLoaded(hostMatch);
        IdleControls controls;
        ProgramState hostState{clock}, guestState{clock};
        hostState.match = hostMatch;
        guestState.match = guestMatch;
        bool guestLoaded = false;
        for (int i = 0; i < 1000 && (host->MoveTicksRun() < 300 || guest->MoveTicksRun() < 300); ++i) {
            clock.Advance(10);
            if (host->Handshake(0) == NetSession::Phase::Running) host->Frame(hostState, controls);
            if (guest->Handshake(0) == NetSession::Phase::Running) {
                if (!guestLoaded) guest->SettingsLoaded(guestState.match);
                guestLoaded = true;
                guest->Frame(guestState, controls);
            }
        }
        ASSERT_EQ(guest->MoveTicksRun(), 300);
        ASSERT_EQ(host->MoveTicksRun(), 300);
        const sim::SessionRecorder::Stats h = hostSeen.Statistics(*host), g = guestSeen.Statistics(*guest);
        EXPECT_LE(std::abs(h.timelineMs - g.timelineMs), 20) << "both timelines ended up together";
        // Without its copies the side that waited for the message sent again waits once; then both go on
        // without waiting.
        EXPECT_LE(h.stalls + g.stalls, 30) << "host " << h.stalls << ", guest " << g.stalls;
        if (!c.copiesLost) {
            EXPECT_LE(std::max(h.longestStallMs, g.longestStallMs), 30);
        }
        // The sessions go before the recorders that watch them.
        host.reset();
        guest.reset();
    }
}

// A side whose ticks wait for the other's keys says so once the wait has lasted half a second, white, in the
// label font, at the height of the menu's result line; frames go on meanwhile.
TEST_F(Handshake, AWaitForTheOtherSideIsShownAfterHalfASecond) {
    Run();
    ASSERT_EQ(host->CurrentPhase(), NetSession::Phase::Running);
    IdleControls controls;
    ProgramState state{clock};
    state.match = hostMatch;
    sim::RecordingDisplay display;
    display.CreateDDS(hostMatch.dispX, hostMatch.dispY, 32);
    DrawContext ctx{display, state.match, state.screen, clock, '.'};
    const auto waitingLines = [&] {
        host->DrawOver(ctx);
        display.Flip();
        std::vector<std::string> lines;
        for (const std::string& op : display.LastFrame())
            if (op.find("Waiting for the other player...") != std::string::npos) lines.push_back(op);
        return lines;
    };
    // The guest never answers: the host runs its ticks before the delay, then waits from the moment the
    // first tick that needs the guest's keys falls due.
    const int64_t start = *host->TimelineStartMs();
    const int64_t due = start + 30 * host->Delay();
    while (clock.NowMs() < due) {
        host->Frame(state, controls);
        clock.Advance(1);
    }
    host->Frame(state, controls);
    EXPECT_EQ(host->MoveTicksRun(), host->Delay());
    clock.Advance(NetSession::WaitShownMs - 1);
    host->Frame(state, controls);
    EXPECT_TRUE(waitingLines().empty()) << "499 ms of waiting";
    clock.Advance(1);
    host->Frame(state, controls);
    const std::vector<std::string> shown = waitingLines();
    ASSERT_EQ(shown.size(), 1u) << "500 ms of waiting";
    EXPECT_NE(shown[0].find("\"font\":\"label\",\"colour\":[255,255,255]"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("\"y\":" + std::to_string(ResultLineY(state.match)) + ","), std::string::npos) << shown[0];
    EXPECT_EQ(host->MoveTicksRun(), host->Delay()) << "the ticks still wait";
}

}  // namespace
}  // namespace zarvo::net

namespace zarvo::net {
namespace {

// Two sessions over the in-memory link, each end behind a shaper whose delay the test changes; frames
// `frameMs` apart on the virtual clock, one side frozen (no frames) while `frozen` says so. The host plays
// a match from the start.
struct ShapedPair : ::testing::Test {
    VirtualClock clock;
    std::ostringstream hostOut, guestOut;
    LinkShaper* hostLink = nullptr;
    LinkShaper* guestLink = nullptr;
    sim::SessionRecorder hostWatch{clock}, guestWatch{clock};
    std::unique_ptr<NetSession> host, guest;
    // Keys each side holds.
    struct HeldControls final : LocalControls {
        KeyState keys{};
        KeyState LocalKeys() override { return keys; }
        void LocalWallHit() override {}
        void TickEffects(uint32_t, const TickResult&, const MatchState&) override {}
        void MatchEndEffect(uint32_t, const MatchState&) override {}
    } controls, guestControls;
    ProgramState hostState{clock}, guestState{clock};
    // The state the guest's frames run on: another one for a guest whose program was restarted.
    ProgramState* guestSide = &guestState;
    NetMode mode = NetMode::Lockstep;

    void Open(int32_t oneWayMs, const SessionSettings& settings = {800, 600, 1, 0, 30000, 20}) {
        FakePair pair = MakeFakePair();
        auto h = std::make_unique<LinkShaper>(std::move(pair.host), clock, oneWayMs, 0, 1);
        auto g = std::make_unique<LinkShaper>(std::move(pair.guest), clock, oneWayMs, 0, 2);
        hostLink = h.get();
        guestLink = g.get();
        host = LockstepSession(Side::Host, std::move(h), clock, hostOut, "26015");
        guest = LockstepSession(Side::Guest, std::move(g), clock, guestOut, "127.0.0.1:26015");
        host->SetProbe(&hostWatch);
        guest->SetProbe(&guestWatch);
        host->SetPlay({mode});
        guest->SetPlay({mode});
        ApplySettings(hostState.match, settings);
        host->SettingsLoaded(hostState.match);
        for (int i = 0; i < 500 && guest->CurrentPhase() == NetSession::Phase::Handshake; ++i) {
            if (host->Handshake(0) == NetSession::Phase::Running) host->Frame(hostState, controls);
            guest->Handshake(0);
            clock.Advance(5);
        }
        ASSERT_EQ(host->CurrentPhase(), NetSession::Phase::Running) << host->FailureLine();
        ASSERT_EQ(guest->CurrentPhase(), NetSession::Phase::Running) << guest->FailureLine();
        guest->SettingsLoaded(guestState.match);
        ASSERT_TRUE(host->TakeAction({MenuAction::Kind::StartMatch, GameScreen::StatePlaying}, hostState));
    }
    void SetOneWay(int32_t ms) {
        hostLink->SetDelayMs(ms);
        guestLink->SetDelayMs(ms);
    }
    // Runs for `ms`, and returns the movement ticks each side ran in each whole second.
    std::vector<std::array<int64_t, 2>> RunFor(int64_t ms, int64_t frameMs, bool guestFrozen = false) {
        std::vector<std::array<int64_t, 2>> perSecond;
        std::array<int64_t, 2> at = {host->MoveTicksRun(), guest->MoveTicksRun()};
        for (int64_t t = 0; t < ms; t += frameMs) {
            host->Frame(hostState, controls);
            if (!guestFrozen) guest->Frame(*guestSide, guestControls);
            clock.Advance(frameMs);
            if ((t + frameMs) / 1000 > t / 1000) {
                perSecond.push_back({host->MoveTicksRun() - at[0], guest->MoveTicksRun() - at[1]});
                at = {host->MoveTicksRun(), guest->MoveTicksRun()};
            }
        }
        return perSecond;
    }
    void ExpectSameState() {
        // Equal states need equal tick counts: the one ahead waits for the other.
        const int64_t at = std::max(host->MoveTicksRun(), guest->MoveTicksRun());
        hostWatch.StopAfterMoveTicks(at);
        guestWatch.StopAfterMoveTicks(at);
        for (int i = 0; i < 100 && (host->MoveTicksRun() != guest->MoveTicksRun() || host->ConfirmedTicks() < at ||
                                    guest->ConfirmedTicks() < at);
             ++i)
            RunFor(10, 10);
        ASSERT_EQ(host->MoveTicksRun(), guest->MoveTicksRun());
        ASSERT_EQ(host->ConfirmedTicks(), at);
        ASSERT_EQ(guest->ConfirmedTicks(), at);
        EXPECT_EQ(CaptureShared(hostState), CaptureShared(*guestSide));
    }
};

// After a rise, a round trip that wavers between two lower delays (as a link's measure does from frame to
// frame) still brings the delay down, to the higher of the two.
TEST_F(ShapedPair, ADelayComesDownOnALinkThatWaversBetweenTwoLowerOnes) {
    Open(75);
    RunFor(5000, 8);
    const int32_t high = host->Delay();
    ASSERT_GE(high, 4);
    std::set<int32_t> called;
    for (int i = 0; i < 40; ++i) {
        SetOneWay(i % 2 ? 12 : 30);
        RunFor(300, 8);
        called.insert(host->Meter()->DelayWanted().value_or(0));
    }
    EXPECT_GE(called.size(), 2u) << "the link's measure wavered";
    EXPECT_LT(host->Delay(), high);
    EXPECT_EQ(host->Delay(), *called.rbegin()) << "no lower than the link allowed all along";
    EXPECT_EQ(guest->Delay(), host->Delay());
    ExpectSameState();
}

// The round trip rises from 50 to 150 ms and falls back: the host raises the delay, then lowers it, at a
// tick both run the change at; the match keeps its pace over the whole session and the states agree.
TEST_F(ShapedPair, TheDelayFollowsTheRoundTripUpAndDownAndThePaceHolds) {
    Open(25);
    RunFor(5000, 8);
    const int32_t low = host->Delay();
    EXPECT_EQ(guest->Delay(), low);
    EXPECT_LE(low, 2);
    SetOneWay(75);
    RunFor(10000, 8);
    const int32_t high = host->Delay();
    EXPECT_EQ(guest->Delay(), high);
    EXPECT_GE(high, 3) << "a 150 ms round trip needs at least 3 ticks";
    EXPECT_NE(host->FrameRateSuffix().find("  delay " + std::to_string(high)), std::string::npos);
    SetOneWay(25);
    RunFor(10000, 8);
    EXPECT_EQ(host->Delay(), low) << "the delay came down again";
    EXPECT_EQ(guest->Delay(), low);
    const sim::SessionRecorder::Stats h = hostWatch.Statistics(*host);
    EXPECT_GE(h.delayChanges, 2);
    EXPECT_GE(static_cast<double>(h.moveTicks) * 1000 / static_cast<double>(h.elapsedMs), 33.3 * 0.98)
        << h.moveTicks << " ticks in " << h.elapsedMs << " ms";
    ExpectSameState();
    EXPECT_EQ(host->Rejected().Total(), 0u);
    EXPECT_EQ(guest->Rejected().Total(), 0u);
}

// One side freezes for four seconds (the other stalls meanwhile): neither then runs the backlog fast (never
// beyond 1.25 times 33.3 ticks in a second), and both are back at the full pace within five seconds.
TEST_F(ShapedPair, AfterAFreezeNeitherSideFastForwards) {
    for (const int64_t frameMs : {8, 16}) {
        SCOPED_TRACE("frames " + std::to_string(frameMs) + " ms apart");
        Open(40);
        RunFor(3000, frameMs);
        RunFor(4000, frameMs, true);
        const auto after = RunFor(8000, frameMs);
        ASSERT_EQ(after.size(), 8u);
        for (std::size_t s = 0; s < after.size(); ++s)
            for (int side = 0; side < 2; ++side) {
                EXPECT_LE(after[s][static_cast<std::size_t>(side)], 41) << "second " << s << " side " << side;
                if (s >= 5) {
                    EXPECT_GE(after[s][static_cast<std::size_t>(side)], 32) << "second " << s;
                }
            }
        ExpectSameState();
    }
}

// Escape pressed and released while the host waits for the frozen guest's keys still closes the match, on
// both machines, once the guest goes on.
TEST_F(ShapedPair, EscapeWhileWaitingClosesTheMatch) {
    Open(10);
    RunFor(1000, 10);
    RunFor(500, 10, true);
    const int64_t waitingAt = host->MoveTicksRun();
    controls.keys[Scan::Escape] = 0x80;
    RunFor(300, 10, true);
    controls.keys[Scan::Escape] = 0;
    EXPECT_EQ(host->MoveTicksRun(), waitingAt) << "no tick ran meanwhile";
    EXPECT_EQ(hostState.match.GameState, GameScreen::StatePlaying);
    RunFor(1000, 10);
    EXPECT_EQ(hostState.match.GameState, GameScreen::StateMenu);
    EXPECT_EQ(guestState.match.GameState, GameScreen::StateMenu);
    ExpectSameState();
}

// The link itself gives up while the session has heard the other side lately: nothing happens before the
// session's own five seconds of silence, and then the guest calls again and the match goes on.
TEST_F(ShapedPair, TheLinksOwnTimeOutEndsNothingBeforeFiveSilentSeconds) {
    Open(10);
    RunFor(2000, 10);
    auto& fake = dynamic_cast<FakeTransport&>(hostLink->Inner());
    fake.Cut();
    RunFor(NetSession::SilenceMs - 200, 10);
    EXPECT_EQ(host->CurrentPhase(), NetSession::Phase::Running);
    EXPECT_EQ(guest->CurrentPhase(), NetSession::Phase::Running);
    EXPECT_FALSE(host->Rejoining());
    const int64_t at = host->MoveTicksRun();
    RunFor(2000, 10);
    EXPECT_EQ(host->CurrentPhase(), NetSession::Phase::Running);
    EXPECT_FALSE(host->Rejoining());
    EXPECT_FALSE(guest->Rejoining());
    EXPECT_GT(host->MoveTicksRun(), at + 40);
    EXPECT_EQ(hostOut.str().find("session ended"), std::string::npos) << hostOut.str();
    ExpectSameState();
}

}  // namespace
}  // namespace zarvo::net

namespace zarvo::net {
namespace {

// Counts the input packets a side sends.
class CountingInputs final : public Forwarding {
public:
    CountingInputs(std::unique_ptr<Transport> inner, int64_t& count) : Forwarding(std::move(inner)), m_count(count) {}
    void Send(Channel channel, std::span<const uint8_t> bytes) override {
        const Decoded d = DecodePacket(bytes);
        if (d.ok && std::holds_alternative<InputRun>(d.message)) ++m_count;
        m_inner->Send(channel, bytes);
    }

private:
    int64_t& m_count;
};

// However fast the frames come, input packets go after each tick and, while a side waits, once a tick.
TEST_F(Handshake, InputPacketsFollowTicksNotFrames) {
    int64_t sent = 0;
    FakePair pair = MakeFakePair();
    host = LockstepSession(Side::Host, std::make_unique<CountingInputs>(std::move(pair.host), sent), clock, hostOut,
                           "26015");
    guest = LockstepSession(Side::Guest, std::move(pair.guest), clock, guestOut, "127.0.0.1:26015");
    Run();
    ASSERT_EQ(host->CurrentPhase(), NetSession::Phase::Running);
    IdleControls controls;
    ProgramState hostState{clock}, guestState{clock};
    hostState.match = hostMatch;
    guest->SettingsLoaded(guestState.match);
    const auto frames = [&](int64_t ms, bool guestRuns) {
        for (int64_t t = 0; t < ms; ++t) {
            host->Frame(hostState, controls);
            if (guestRuns) guest->Frame(guestState, controls);
            clock.Advance(1);
        }
    };
    frames(3000, true);
    const int64_t ticks = host->MoveTicksRun();
    EXPECT_GE(ticks, 95);
    EXPECT_LE(sent, 2 * ticks) << "1000 frames a second";
    const int64_t before = sent;
    frames(3000, false);
    EXPECT_LE(host->MoveTicksRun() - ticks, host->Delay() + 1) << "the host waits for the guest";
    EXPECT_LE(sent - before, 3000 / MoveIntervalMs + 2) << "while waiting, one packet a tick";
}

// What the guest is told: its Play says only the host starts a match, for two seconds; as a match starts
// its ball is named, for three; both centred by their measured width.
TEST_F(ShapedPair, TheGuestIsToldItsBallAndWhoStartsAMatch) {
    Open(10);
    sim::RecordingDisplay display;
    display.CreateDDS(800, 600, 32);
    DrawContext ctx{display, guestState.match, guestState.screen, clock, '.'};
    const auto drawn = [&](const std::string& text) {
        guest->DrawOver(ctx);
        display.Flip();
        for (const std::string& op : display.LastFrame())
            if (op.find("\"text\":\"" + text + "\"") != std::string::npos) return op;
        return std::string();
    };
    RunFor(200, 10);
    ASSERT_EQ(guestState.match.GameState, GameScreen::StatePlaying);
    const std::string ball = drawn("You: blue");
    ASSERT_FALSE(ball.empty());
    EXPECT_NE(ball.find("\"x\":" + std::to_string(400 - 9 * 9 / 2) + ","), std::string::npos) << ball;
    RunFor(NetSession::BallShownMs, 10);
    EXPECT_TRUE(drawn("You: blue").empty()) << "gone after three seconds";

    guestState.match.GameState = GameScreen::StateMenu;
    EXPECT_TRUE(guest->TakeAction({MenuAction::Kind::StartMatch, GameScreen::StatePlaying}, guestState));
    EXPECT_FALSE(drawn("Only the host starts a match").empty());
    clock.Advance(NetSession::OnlyHostShownMs);
    EXPECT_TRUE(drawn("Only the host starts a match").empty()) << "gone after two seconds";
}

}  // namespace
}  // namespace zarvo::net

namespace zarvo::net {
namespace {

// The wire between the two goes dead (no packet either way, nobody told) after a match has run a while,
// the guest's keys held so that its side moves on its own.
struct Dropped : ShapedPair {
    FakeTransport* wire = nullptr;
    sim::RecordingDisplay display;

    void Drop() {
        Open(10);
        guestControls.keys[Scan::A] = KeyHeld;
        RunFor(2000, 10);
        wire = &dynamic_cast<FakeTransport&>(hostLink->Inner());
        wire->SetMuted(true);
        display.CreateDDS(800, 600, 32);
    }
    // The notice a side shows over its field, or empty.
    std::string Shown(NetSession& session, ProgramState& state, const std::string& start) {
        DrawContext ctx{display, state.match, state.screen, clock, '.'};
        session.DrawOver(ctx);
        display.Flip();
        for (const std::string& op : display.LastFrame())
            if (const auto at = op.find("\"text\":\"" + start); at != std::string::npos)
                return op.substr(at + 8, op.find('"', at + 8) - at - 8);
        return {};
    }
};

// Five silent seconds: the host waits and the running guest calls again, both standing still and saying so;
// when the wire comes back the match goes on from the host's state, the same on both, its ticks counted on.
TEST_F(Dropped, AGuestSilentForAWhileComesBackAndTheMatchGoesOn) {
    Drop();
    RunFor(NetSession::SilenceMs + 100, 10);
    ASSERT_TRUE(host->Rejoining());
    ASSERT_TRUE(guest->Rejoining());
    const int64_t hostAt = host->MoveTicksRun();
    const int32_t secondsAt = hostState.match.ElapsedSeconds;
    RunFor(8000, 10);
    EXPECT_EQ(host->MoveTicksRun(), hostAt) << "the match stands still";
    EXPECT_EQ(hostState.match.ElapsedSeconds, secondsAt) << "and so does its clock";
    EXPECT_EQ(hostState.match.GameState, GameScreen::StatePlaying);
    EXPECT_EQ(Shown(*host, hostState, "Waiting"), "Waiting for the other player to come back... (22 s)");
    EXPECT_EQ(Shown(*guest, guestState, "Reconnecting"), "Reconnecting... (22 s)");
    // Whatever the guest holds meanwhile, the host's state is the one that goes on.
    guestState.match.Players[2].X += 5;

    wire->SetMuted(false);
    RunFor(1000, 10);
    EXPECT_FALSE(host->Rejoining()) << host->Rejected().Total() << " " << guest->Rejected().Total() << hostOut.str();
    EXPECT_FALSE(guest->Rejoining());
    EXPECT_TRUE(Shown(*host, hostState, "Waiting").empty());
    RunFor(3000, 10);
    EXPECT_GT(host->MoveTicksRun(), hostAt + 80) << "the ticks go on";
    EXPECT_GT(hostState.match.ElapsedSeconds, secondsAt);
    EXPECT_EQ(host->CurrentPhase(), NetSession::Phase::Running);
    EXPECT_EQ(guest->CurrentPhase(), NetSession::Phase::Running) << guestOut.str();
    EXPECT_EQ(hostState.match.GameState, GameScreen::StatePlaying);
    ExpectSameState();
}

// In rollback both go on from the last tick both had the final keys of: the host goes back to it too, and
// the guesses either side ran past it are dropped.
TEST_F(Dropped, InRollbackTheMatchGoesOnFromTheTickBothHadConfirmed) {
    mode = NetMode::Rollback;
    Drop();
    RunFor(NetSession::SilenceMs + 100, 10);
    ASSERT_TRUE(host->Rejoining());
    ASSERT_TRUE(guest->Rejoining());
    const int64_t confirmed = host->ConfirmedTicks();
    EXPECT_GT(host->MoveTicksRun(), confirmed) << "the host ran ahead on its guesses before it stalled";
    EXPECT_LE(host->MoveTicksRun(), confirmed + host->Rollback()->Window());
    const SharedState kept = CaptureShared(*host->ConfirmedState());
    hostWatch.StopAfterMoveTicks(confirmed);
    guestWatch.StopAfterMoveTicks(confirmed);
    wire->SetMuted(false);
    RunFor(1000, 10);
    ASSERT_FALSE(host->Rejoining()) << hostOut.str();
    ASSERT_FALSE(guest->Rejoining()) << guestOut.str();
    EXPECT_EQ(host->MoveTicksRun(), confirmed);
    EXPECT_EQ(guest->MoveTicksRun(), confirmed);
    EXPECT_EQ(CaptureShared(hostState), kept);
    EXPECT_EQ(CaptureShared(guestState), kept);
    hostWatch.StopAfterMoveTicks(std::nullopt);
    guestWatch.StopAfterMoveTicks(std::nullopt);
    RunFor(3000, 10);
    EXPECT_GT(host->ConfirmedTicks(), confirmed + 80) << "the ticks go on";
    EXPECT_EQ(host->CurrentPhase(), NetSession::Phase::Running) << hostOut.str();
    EXPECT_EQ(guest->CurrentPhase(), NetSession::Phase::Running) << guestOut.str();
    ExpectSameState();
}

// The guest's program is restarted: a new session joins the same host and is taken back into the running
// match with the host's state; one of another build is refused first and the host waits on.
TEST_F(Dropped, ARestartedGuestIsTakenBackWithTheHostsState) {
    Drop();
    RunFor(NetSession::SilenceMs + 1000, 10, true);
    ASSERT_TRUE(host->Rejoining());
    wire->SetMuted(false);
    const SharedState before = CaptureShared(hostState);
    const int64_t hostAt = host->MoveTicksRun();
    // Both hold at the tick the match goes on from, to compare.
    hostWatch.StopAfterMoveTicks(hostAt);
    guestWatch.StopAfterMoveTicks(hostAt);

    std::ostringstream strangerOut;
    NetSession stranger(Side::Guest, wire->NextGuest(), clock, strangerOut, "127.0.0.1:26015");
    BuildIdentity other = ThisBuild();
    other.version += "-other";
    stranger.SetIdentity(other);
    for (int i = 0; i < 100 && stranger.CurrentPhase() == NetSession::Phase::Handshake; ++i) {
        host->Frame(hostState, controls);
        stranger.Handshake(0);
        clock.Advance(10);
    }
    EXPECT_EQ(stranger.CurrentPhase(), NetSession::Phase::Ended);
    EXPECT_EQ(stranger.FailureLine().rfind("Refused by the other player. Different builds", 0), 0u)
        << stranger.FailureLine();
    EXPECT_NE(hostOut.str().find("refused a player: Different builds"), std::string::npos) << hostOut.str();
    EXPECT_TRUE(host->Rejoining());

    ProgramState restarted(clock);
    guestSide = &restarted;
    std::ostringstream restartedOut;
    auto link = std::make_unique<LinkShaper>(wire->NextGuest(), clock, 10, 0, 3);
    guestLink = link.get();
    guest = LockstepSession(Side::Guest, std::move(link), clock, restartedOut, "127.0.0.1:26015");
    guest->SetProbe(&guestWatch);
    for (int i = 0; i < 100 && guest->CurrentPhase() == NetSession::Phase::Handshake; ++i) {
        host->Frame(hostState, controls);
        guest->Handshake(0);
        clock.Advance(5);
    }
    ASSERT_EQ(guest->CurrentPhase(), NetSession::Phase::Running) << guest->FailureLine();
    guest->SettingsLoaded(restarted.match);
    EXPECT_FALSE(host->Rejoining());
    EXPECT_EQ(host->MoveTicksRun(), hostAt);
    EXPECT_EQ(guest->MoveTicksRun(), hostAt) << "the restarted guest counts on from the host's tick";
    guest->Frame(restarted, guestControls);
    EXPECT_EQ(CaptureShared(restarted), before);
    EXPECT_EQ(restarted.match.GameState, GameScreen::StatePlaying);
    EXPECT_NE(CaptureShared(ProgramState(clock)), before) << "a fresh program's state is another";

    hostWatch.StopAfterMoveTicks(std::nullopt);
    guestWatch.StopAfterMoveTicks(std::nullopt);
    RunFor(3000, 10);
    EXPECT_GT(host->MoveTicksRun(), hostAt + 80);
    EXPECT_EQ(guest->CurrentPhase(), NetSession::Phase::Running) << restartedOut.str();
    ExpectSameState();
}

// Nobody comes back within thirty seconds: both end as a lost connection ends.
TEST_F(Dropped, ThirtySecondsWithoutAReturnEndBothWithConnectionLost) {
    Drop();
    RunFor(NetSession::SilenceMs + NetSession::RejoinWaitMs - 200, 10);
    EXPECT_EQ(host->CurrentPhase(), NetSession::Phase::Running);
    EXPECT_EQ(guest->CurrentPhase(), NetSession::Phase::Running);
    RunFor(400, 10);
    for (auto [session, state, out] :
         {std::tuple{host.get(), &hostState, &hostOut}, std::tuple{guest.get(), &guestState, &guestOut}}) {
        EXPECT_EQ(session->CurrentPhase(), NetSession::Phase::Ended);
        EXPECT_EQ(state->screen.Notice.rfind("Connection lost, score ", 0), 0u) << state->screen.Notice;
        EXPECT_NE(out->str().find("session ended: Connection lost, score "), std::string::npos);
    }
}

// Escape while the host waits gives the wait up.
TEST_F(Dropped, EscapeEndsTheWait) {
    Drop();
    RunFor(NetSession::SilenceMs + 100, 10);
    ASSERT_TRUE(host->Rejoining());
    controls.keys[Scan::Escape] = KeyHeld;
    RunFor(20, 10);
    EXPECT_EQ(host->CurrentPhase(), NetSession::Phase::Ended);
    EXPECT_NE(hostOut.str().find("session ended: You left"), std::string::npos);
}

}  // namespace
}  // namespace zarvo::net
