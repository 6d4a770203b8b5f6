// The session's start-up steps, the same in the game and in the headless driver.
#include "session_start.h"

#include "core/game_program.h"

namespace zarvo::net {

HostLink ConnectToHost(const JoinTarget& target) {
    // A name is looked up here, before the wait for an answer starts.
    EnetTransport::Opened opened = EnetTransport::Connect(target);
    if (opened.transport) return {std::move(opened.transport), {}};
    return {nullptr, opened.error.starts_with("unknown host") ? opened.error : "Cannot reach " + PeerName(target)};
}

std::string PeerName(const JoinTarget& target) { return target.host + ":" + std::to_string(target.port); }

NetPlay NetPlayFrom(const ExtraSettings& settings, std::optional<int32_t> delayOption) {
    NetPlay play;
    play.mode = settings.Rollback ? NetMode::Rollback : NetMode::Lockstep;
    play.inputDelay = delayOption.value_or(settings.InputDelay);
    play.window = settings.MaxRollback;
    return play;
}

HandshakeEnd RunHandshake(NetSession& session, GameProgram& program, HandshakeWait& wait) {
    if (session.OwnSide() == Side::Host) {
        program.Step();
        if (program.Phase() != ProgramPhase::Pause) return HandshakeEnd::StartupFailed;
    }
    std::string shown = session.Status();
    wait.Show(shown);
    while (session.Handshake(wait.ServiceMs()) == NetSession::Phase::Handshake) {
        if (wait.GivenUp()) return HandshakeEnd::GivenUp;
        // A refused guest's line for a while, then the waiting line again.
        if (session.Status() != shown) wait.Show(shown = session.Status());
        wait.Pause();
    }
    return session.CurrentPhase() == NetSession::Phase::Running ? HandshakeEnd::Playing : HandshakeEnd::Failed;
}

}  // namespace zarvo::net
