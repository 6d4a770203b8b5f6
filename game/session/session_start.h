// How every driver starts a session: the link, and the handshake around the program's start-up. The guest
// handshakes before the program reads its settings (the host's replace them), the host after (it sends
// what it read).
#pragma once

#include "net/enet_transport.h"
#include "net_session.h"

#include "common/zarvo_cfg.h"

#include <memory>
#include <optional>
#include <string>

namespace zarvo {
class GameProgram;
}

namespace zarvo::net {

// What the handshake's wait looks like in a driver.
class HandshakeWait {
public:
    virtual ~HandshakeWait() = default;
    // The session says what it waits for.
    virtual void Show(const std::string& status) = 0;
    // True when the person (or the driver) gives up waiting.
    virtual bool GivenUp() = 0;
    // Waits a little between passes; `ServiceMs` is how long each pass waits for the link itself.
    virtual void Pause() = 0;
    virtual int ServiceMs() const = 0;
};

// The guest's link to the host, or none and the line that says why ("Cannot reach HOST:PORT", "unknown host
// NAME").
struct HostLink {
    std::unique_ptr<Transport> link;
    std::string failure;
};
HostLink ConnectToHost(const JoinTarget& target);
std::string PeerName(const JoinTarget& target);

// How this machine wants to play, from its zarvo.cfg's [Net] keys; `delayOption` (--delay) stands for
// InputDelay. The program reads the same file again and says what it held that was not taken.
NetPlay NetPlayFrom(const ExtraSettings& settings, std::optional<int32_t> delayOption);

enum class HandshakeEnd {
    Playing,        // the session runs
    StartupFailed,  // the host's start-up failed: the program shows why, the session never began
    GivenUp,
    Failed,  // the session's FailureLine() says why
};

// Runs the host's start-up up to its pause first, then handshake passes until the session runs or ends.
HandshakeEnd RunHandshake(NetSession& session, GameProgram& program, HandshakeWait& wait);

}  // namespace zarvo::net
