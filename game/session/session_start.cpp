// The session's start-up steps, the same in the game and in the headless driver.
#include "session_start.h"

#include "core/game_program.h"

namespace zarvo::net {

std::unique_ptr<Transport> ConnectToHost(const JoinTarget& target) {
    // A name is looked up here, before the wait for an answer starts.
    EnetTransport::Opened opened = EnetTransport::Connect(target);
    return std::move(opened.transport);
}

std::string PeerName(const JoinTarget& target) { return target.host + ":" + std::to_string(target.port); }

HandshakeEnd RunHandshake(NetSession& session, GameProgram& program, HandshakeWait& wait) {
    if (session.OwnSide() == Side::Host) {
        program.Step();
        if (program.Phase() != ProgramPhase::Pause) return HandshakeEnd::StartupFailed;
    }
    wait.Show(session.Status());
    while (session.Handshake(wait.ServiceMs()) == NetSession::Phase::Handshake) {
        if (wait.GivenUp()) return HandshakeEnd::GivenUp;
        wait.Pause();
    }
    return session.CurrentPhase() == NetSession::Phase::Running ? HandshakeEnd::Playing : HandshakeEnd::Failed;
}

}  // namespace zarvo::net
