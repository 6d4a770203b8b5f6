// The session's handshake over the in-memory link: what each side accepts, refuses and says about it.
#include "session/net_session.h"

#include "net/build_identity.h"
#include "net/fake_transport.h"

#include "core/match.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zarvo::net {
namespace {

struct Handshake : ::testing::Test {
    VirtualClock clock;
    std::ostringstream hostOut, guestOut;
    std::unique_ptr<NetSession> host, guest;
    MatchState hostMatch, guestMatch;

    void SetUp() override {
        FakePair pair = MakeFakePair();
        host = std::make_unique<NetSession>(Side::Host, std::move(pair.host), clock, hostOut, "26015");
        guest = std::make_unique<NetSession>(Side::Guest, std::move(pair.guest), clock, guestOut, "127.0.0.1:26015");
        ApplySettings(hostMatch, {1024, 768, 1, 5, 10, 20});
        ApplySettings(guestMatch, {640, 480, 0, 2, 3, 50});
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
    EXPECT_EQ(host->FrameRateSuffix(), "  delay " + std::to_string(host->Delay()));
}

TEST_F(Handshake, ARefusalEndsBothSidesWithALineSayingWhy) {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.arrange(*this);
        Run();
        EXPECT_EQ(host->CurrentPhase(), NetSession::Phase::Ended);
        EXPECT_EQ(guest->CurrentPhase(), NetSession::Phase::Ended);
        EXPECT_EQ(host->FailureLine().rfind(c.hostLine, 0), 0u) << host->FailureLine();
        EXPECT_EQ(guest->FailureLine().rfind(c.guestLine, 0), 0u) << guest->FailureLine();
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

}  // namespace
}  // namespace zarvo::net
