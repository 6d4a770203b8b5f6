// A rules-only build without libenet: no link opens, and the reason says why rather than naming the network.
#include "net/enet_transport.h"
#include "session/session_start.h"

#include <gtest/gtest.h>

namespace zarvo::net {
namespace {

TEST(EnetAbsent, NoLinkOpensAndTheReasonSaysWhy) {
    const JoinTarget target{"127.0.0.1", DefaultPort};
    const EnetTransport::Opened listening = EnetTransport::Listen(0);
    const EnetTransport::Opened connecting = EnetTransport::Connect(target);
    for (const EnetTransport::Opened* opened : {&listening, &connecting}) {
        EXPECT_FALSE(opened->transport);
        EXPECT_NE(opened->error.find("without libenet"), std::string::npos) << opened->error;
    }
    EXPECT_EQ(CannotListenLine(7000, listening.error),
              "zarvo: cannot listen on UDP port 7000: this build has no network play (made without libenet)");
    EXPECT_FALSE(ConnectToHost(target));
}

}  // namespace
}  // namespace zarvo::net
