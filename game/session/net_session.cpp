// The session's handshake, its lockstep ticks on the shared timeline, the hash exchange and its end.
#include "net_session.h"

#include "core/game_program.h"
#include "core/movement.h"
#include "core/screens.h"
#include "core/shared_state.h"
#include "net/build_identity.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>
#include <random>

namespace zarvo::net {

namespace {

constexpr const char* WaitingLine = "Waiting for the other player...";
constexpr const char* LeftLine = "The other player left";
constexpr const char* LostLine = "Connection lost";
// The reason the side that quits gives for its own end.
constexpr const char* QuitLine = "You left";
constexpr const char* OnlyHostLine = "Only the host starts a match";
constexpr const char* BallLine = "You: blue";
constexpr const char* WrongCodeLine = "Refused by the host: wrong session code";
constexpr const char* HostWaitsLine = "Waiting for the other player to come back...";
constexpr const char* ReconnectingLine = "Reconnecting...";
constexpr const char* BadStateLine = "The host's match cannot be taken";

std::string FieldText(int32_t width, int32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

std::string ProtocolLine(uint16_t mine, uint16_t theirs) {
    return "Different protocols: this game speaks " + std::to_string(mine) + ", the other player's " +
           std::to_string(theirs);
}

const char* ModeName(NetMode mode) { return mode == NetMode::Rollback ? "rollback" : "lockstep"; }

std::string ModeLine(NetMode mine, NetMode theirs) {
    return std::string("Different network modes: this game plays ") + ModeName(mine) + ", the other player " +
           ModeName(theirs) + " (set [Net] Rollback the same on both)";
}

std::string BuildLine(const BuildIdentity& mine, const BuildIdentity& theirs) {
    return "Different builds: this is " + DescribeBuild(mine) + ", the other player runs " + DescribeBuild(theirs);
}

void HoldBits(KeyState& keys, KeyBits bits, Scan::Code left, Scan::Code right, Scan::Code up, Scan::Code down) {
    keys[left] = bits & Key::Left ? KeyHeld : 0;
    keys[right] = bits & Key::Right ? KeyHeld : 0;
    keys[up] = bits & Key::Up ? KeyHeld : 0;
    keys[down] = bits & Key::Down ? KeyHeld : 0;
}

// Every local key set drives the local player.
KeyBits LocalBits(const KeyState& keys) {
    const auto any = [&](Scan::Code a, Scan::Code b) { return IsDown(keys, a) || IsDown(keys, b); };
    KeyBits bits = 0;
    if (any(Scan::Left, Scan::A)) bits |= Key::Left;
    if (any(Scan::Right, Scan::D)) bits |= Key::Right;
    if (any(Scan::Up, Scan::W)) bits |= Key::Up;
    if (any(Scan::Down, Scan::S)) bits |= Key::Down;
    return bits;
}

// The tick is shared and runs anyway: keys that cannot be read count as released.
KeyState SharedTickKeys(LocalControls& controls) {
    try {
        return controls.LocalKeys();
    } catch (const GameError&) {
        return KeyState{};
    }
}

// A match from the network is believed only as far as it is one this game could be in: the field and the
// settings the session plays with, finite positions and speeds near the field, scores and times that count
// up from 0, an outcome of its own kind.
bool StateTakeable(const Clock& clock, const Resume& resume) {
    static_assert(ResumeStateSize == SharedStateSize);
    SharedState shared;
    shared.bytes = resume.state;
    ProgramState scratch(clock);
    RestoreShared(scratch, shared);
    const MatchState& m = scratch.match;
    if (SettingsOf(m) != resume.welcome.settings) return false;
    const double reachX = 2.0 * m.dispX, reachY = 2.0 * m.dispY;
    const double fastest = std::max(4.0 * (m.dispX + m.dispY), std::abs(static_cast<double>(m.SpeedLimit))) + 1;
    for (int i = 1; i <= 2; ++i) {
        const Player& p = m.Players[i];
        for (const double v : {p.X, p.Y, p.MX, p.MY})
            if (!std::isfinite(v)) return false;
        if (p.X < -reachX || p.X > reachX || p.Y < -reachY || p.Y > reachY) return false;
        if (std::abs(p.MX) > fastest || std::abs(p.MY) > fastest || p.Score < 0) return false;
    }
    const auto outcome = static_cast<int32_t>(m.MatchResult);
    return outcome >= 0 && outcome <= static_cast<int32_t>(MatchOutcome::Draw) && m.TimeToDrop >= -1 &&
           m.ElapsedSeconds >= 0 && m.LastHitter >= 0 && m.LastHitter <= 2;
}

uint64_t NewSessionSeed() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

}  // namespace

NetSession::NetSession(Side side, std::unique_ptr<Transport> link, const Clock& clock, std::ostream& out,
                       std::string peerName)
    : m_side(side),
      m_link(std::move(link)),
      m_clock(clock),
      m_out(out),
      m_peerName(std::move(peerName)),
      m_build(ThisBuild()),
      m_startedMs(clock.NowMs()) {
    m_status = side == Side::Host ? "Waiting for a player on port " + m_peerName + "..."
                                  : "Connecting to " + m_peerName + "...";
}

void NetSession::SetMaxField(uint16_t width, uint16_t height) {
    m_maxFieldX = std::min<uint16_t>(width, MaxGuestFieldSide);
    m_maxFieldY = std::min<uint16_t>(height, MaxGuestFieldSide);
}

void NetSession::SetAddresses(const std::vector<std::string>& addresses) {
    if (m_side != Side::Host || addresses.empty()) return;
    std::string list;
    for (const std::string& a : addresses) list += (list.empty() ? "" : " or ") + a;
    m_status = "Waiting for a player at " + list + ", port " + m_peerName + "...";
}

std::string NetSession::Status() const {
    if (m_refusedAtMs >= 0 && m_clock.NowMs() - m_refusedAtMs < RefusalShownMs) return m_refusedLine;
    return m_status;
}

NetSession::~NetSession() { CloseLink(); }

void NetSession::CloseLink() {
    if (!m_link) return;
    if (m_probe) m_probe->LinkClosing(*m_link);
    m_link->Close();
    m_link.reset();
}

void NetSession::Send(const Message& message) {
    if (m_link) m_link->Send(ChannelOf(message), EncodePacket(message));
}

void NetSession::SendInputs() {
    if (!m_link) return;
    // Copies ride with the inputs; the reliable channel still carries each one.
    if (m_side == Side::Host && !m_heardInputs) m_link->Send(Channel::Inputs, EncodePacket(*m_handshakeSent));
    for (const Command& c : m_rollback ? m_rollback->Unconfirmed() : m_inputs->Unconfirmed())
        m_link->Send(Channel::Inputs, EncodePacket(c));
    if (auto out = m_rollback ? m_rollback->Outgoing() : m_inputs->Outgoing()) {
        const int64_t now = m_clock.NowMs();
        m_meter->Stamp(*out, now, now - m_timeline->StartMs());
        Send(*out);
    }
    m_lastInputSentMs = m_clock.NowMs();
}

NetSession::Phase NetSession::Handshake(int waitMs) {
    if (m_phase != Phase::Handshake) return m_phase;
    std::vector<TransportEvent> events;
    m_link->Service(events, waitMs);
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (m_phase == Phase::Ended) break;
        if (m_phase == Phase::Running) {
            // What came with the last handshake message belongs to the session: a reliable command the other
            // side sent right after it is never sent again.
            m_carried.assign(std::make_move_iterator(events.begin() + static_cast<std::ptrdiff_t>(i)),
                             std::make_move_iterator(events.end()));
            break;
        }
        const TransportEvent& e = events[i];
        switch (e.kind) {
            case TransportEvent::Kind::Connected:
                m_connectedMs = m_clock.NowMs();
                if (m_side == Side::Guest) {
                    m_handshakeSent = Hello{ProtocolVersion, m_build, m_maxFieldX, m_maxFieldY, m_code, m_play.mode};
                    Send(*m_handshakeSent);
                    m_helloSentMs = m_copySentMs = m_clock.NowMs();
                }
                break;
            case TransportEvent::Kind::Received: {
                const Decoded d = DecodePacket(e.bytes);
                if (!d.ok) m_rejected.Add(d.reason);
                else if (!MayComeOn(d.message, e.channel)) m_rejected.Add(Reject::WrongChannel);
                else HandshakeMessage(d.message);
                break;
            }
            case TransportEvent::Kind::Closed:
                // A host goes on waiting when a guest goes away before it was taken.
                if (m_side == Side::Host) {
                    m_connectedMs = -1;
                    break;
                }
                FailHandshake(e.reason == CloseReason::Busy ? "The host already has a player"
                                                            : "Cannot reach " + m_peerName);
                break;
        }
    }
    if (m_phase == Phase::Handshake && m_side == Side::Guest && m_clock.NowMs() - m_startedMs >= ReachMs)
        FailHandshake("Cannot reach " + m_peerName);
    // A stranger that connects and says nothing does not keep the place of the guest.
    if (m_phase == Phase::Handshake && m_side == Side::Host && m_connectedMs >= 0 &&
        m_clock.NowMs() - m_connectedMs >= HelloWaitMs) {
        m_link->Close();
        m_connectedMs = -1;
    }
    // The Hello again, a tick apart, until the answer comes.
    if (m_phase == Phase::Handshake && m_handshakeSent && m_clock.NowMs() - m_copySentMs >= MoveIntervalMs) {
        m_link->Send(Channel::Inputs, EncodePacket(*m_handshakeSent));
        m_copySentMs = m_clock.NowMs();
    }
    return m_phase;
}

void NetSession::HandshakeMessage(const Message& message) {
    if (const auto* hello = std::get_if<Hello>(&message); hello && m_side == Side::Host) {
        if (m_connectedMs < 0) return m_rejected.Add(Reject::Unexpected);  // from a guest already refused
        if (!HelloAccepted(*hello)) return;
        const SessionSettings field = *m_settings;
        // The round trip as packets take it: the link's own measure with this side's holding back, and
        // what the other side held back its first packet for.
        const int64_t sinceConnected = m_connectedMs < 0 ? 0 : std::max<int64_t>(0, m_clock.NowMs() - m_connectedMs);
        m_delay = m_play.mode == NetMode::Rollback ? m_play.inputDelay
                                                   : InputDelayFor(m_link->RoundTripMs() + sinceConnected);
        m_seed = NewSessionSeed();
        m_handshakeTaken = *hello;
        m_handshakeSent = WelcomeNow(field);
        Send(*m_handshakeSent);
        Begin(m_clock.NowMs());
    } else if (const auto* welcome = std::get_if<Welcome>(&message); welcome && m_side == Side::Guest) {
        if (!WelcomeAccepted(*welcome)) return;
        const SessionSettings& s = welcome->settings;
        m_handshakeTaken = *welcome;
        m_settings = s;
        m_seed = welcome->sessionSeed;
        TakePlay(*welcome);
        // The host started its timeline when it sent the Welcome, half a round trip ago: starting from then
        // too keeps the two timelines together, so that D covers the way the keys travel. Where a resend
        // made the estimate late, the host's inputs bring the timeline back (KeepUpWith).
        const int64_t now = m_clock.NowMs();
        Begin(m_helloSentMs < 0 ? now : now - (now - m_helloSentMs) / 2);
    } else if (const auto* resume = std::get_if<Resume>(&message); resume && m_side == Side::Guest) {
        // A restarted guest comes back into a match that runs: its state waits for the first frame.
        if (!WelcomeAccepted(resume->welcome)) return;
        if (!StateTakeable(m_clock, *resume)) return FailHandshake(BadStateLine);
        m_handshakeTaken = *resume;
        m_settings = resume->welcome.settings;
        m_seed = resume->welcome.sessionSeed;
        TakePlay(resume->welcome);
        const int64_t now = m_clock.NowMs();
        const int64_t nextDue = m_helloSentMs < 0 ? now : now - (now - m_helloSentMs) / 2;
        Begin(nextDue);
        GoOn(*resume, nextDue);
        m_resumeDue = *resume;
    } else if (const auto* refusal = std::get_if<Refusal>(&message)) {
        FailHandshake(RefusalLine(*refusal));
    } else {
        m_rejected.Add(Reject::Unexpected);
    }
}

bool NetSession::HelloAccepted(const Hello& hello) {
    const auto refuse = [&](RefusalReason reason, const std::string& line) {
        Refuse(reason, line);
        return false;
    };
    if (hello.protocol != ProtocolVersion)
        return refuse(RefusalReason::Protocol, ProtocolLine(ProtocolVersion, hello.protocol));
    if (!m_code.empty() && hello.code != m_code)
        return refuse(RefusalReason::Code, "A player with a wrong session code was refused");
    if (!SameBuild(m_build, hello.build)) return refuse(RefusalReason::Build, BuildLine(m_build, hello.build));
    if (hello.mode != m_play.mode) return refuse(RefusalReason::Mode, ModeLine(m_play.mode, hello.mode));
    // A host whose start-up failed has no settings to play with.
    if (!m_settings) {
        FailHandshake("The game could not start");
        return false;
    }
    const SessionSettings field = *m_settings;
    if (field.dispX > hello.maxFieldX || field.dispY > hello.maxFieldY)
        return refuse(RefusalReason::FieldTooLarge, "The other player's screen cannot hold the field of " +
                                                        FieldText(field.dispX, field.dispY) + " (at most " +
                                                        FieldText(hello.maxFieldX, hello.maxFieldY) + ")");
    return true;
}

bool NetSession::WelcomeAccepted(const Welcome& welcome) {
    const auto refuse = [&](RefusalReason reason, const std::string& line) {
        Refuse(reason, line);
        return false;
    };
    if (welcome.protocol != ProtocolVersion)
        return refuse(RefusalReason::Protocol, ProtocolLine(ProtocolVersion, welcome.protocol));
    if (!SameBuild(m_build, welcome.build)) return refuse(RefusalReason::Build, BuildLine(m_build, welcome.build));
    if (welcome.mode != m_play.mode) return refuse(RefusalReason::Mode, ModeLine(m_play.mode, welcome.mode));
    const SessionSettings& s = welcome.settings;
    if (s.dispX > m_maxFieldX || s.dispY > m_maxFieldY)
        return refuse(RefusalReason::FieldTooLarge, "This screen cannot hold the host's field of " +
                                                        FieldText(s.dispX, s.dispY) + " (at most " +
                                                        FieldText(m_maxFieldX, m_maxFieldY) + ")");
    return true;
}

std::string NetSession::RefusalLine(const Refusal& refusal) const {
    switch (refusal.reason) {
        case RefusalReason::Protocol:
            return "Refused by the other player. " + ProtocolLine(ProtocolVersion, refusal.protocol);
        case RefusalReason::Build: return "Refused by the other player. " + BuildLine(m_build, refusal.build);
        case RefusalReason::FieldTooLarge:
            return m_side == Side::Guest ? "Refused by the host: this screen cannot hold its field of " +
                                               FieldText(refusal.fieldX, refusal.fieldY)
                                         : "Refused by the other player: its screen cannot hold the field";
        case RefusalReason::Busy: return "The host already has a player";
        case RefusalReason::Code: return WrongCodeLine;
        case RefusalReason::Mode: return "Refused by the other player. " + ModeLine(m_play.mode, refusal.mode);
    }
    return LostLine;
}

void NetSession::Refuse(RefusalReason reason, const std::string& line) {
    const SessionSettings field = m_settings.value_or(SessionSettings{});
    const bool host = m_side == Side::Host;
    Refusal refusal{
        reason,     ProtocolVersion, m_build, host ? field.dispX : m_maxFieldX, host ? field.dispY : m_maxFieldY,
        m_play.mode};
    // A host with a code tells a guest that has not shown it nothing of itself.
    if (host && !m_code.empty() && reason == RefusalReason::Code) refusal = Refusal{reason, ProtocolVersion, {}, 0, 0};
    else if (host && !m_code.empty() && reason == RefusalReason::Protocol)
        refusal.build = BuildIdentity{"?", "?", "?", ""};
    Send(refusal);
    if (host) return HostWaitsAgain(line);
    FailHandshake(line);
}

// The refused guest is told why and let go; the host's screen says so for a while, and it waits on.
void NetSession::HostWaitsAgain(const std::string& line) {
    m_link->Close();
    m_connectedMs = -1;
    m_refusedLine = line;
    m_refusedAtMs = m_clock.NowMs();
    m_out << "refused a player: " << line << "\n";
    m_out.flush();
}

void NetSession::FailHandshake(const std::string& line) {
    m_failure = line;
    m_phase = Phase::Ended;
    CloseLink();
}

Welcome NetSession::WelcomeNow(const SessionSettings& field) const {
    const bool rollback = m_play.mode == NetMode::Rollback;
    return Welcome{ProtocolVersion,
                   m_build,
                   field,
                   m_seed,
                   m_play.mode,
                   static_cast<uint8_t>(rollback ? m_delay : Delay()),
                   static_cast<uint8_t>(rollback ? m_play.window : 0)};
}

// The host's choice holds on both sides.
void NetSession::TakePlay(const Welcome& welcome) {
    m_delay = welcome.delay;
    if (welcome.mode == NetMode::Rollback) {
        m_play.inputDelay = welcome.delay;
        m_play.window = welcome.window;
    }
}

// The ticks from `firstTick` on run in the agreed mode with fresh inputs.
void NetSession::FreshInputs(uint32_t firstTick) {
    if (m_play.mode == NetMode::Lockstep) {
        m_inputs.emplace(m_side, m_delay, firstTick);
        return;
    }
    m_rollback.emplace(m_side, m_delay, m_play.window, m_seed, firstTick);
    m_confirmed = std::make_unique<ProgramState>(m_clock);
    m_confirmedStarted = false;
}

void NetSession::Begin(int64_t timelineStartMs) {
    m_phase = Phase::Running;
    FreshInputs(0);
    m_timeline.emplace(timelineStartMs);
    m_meter.emplace(m_clock.NowMs());
    m_beganMs = timelineStartMs;
    m_lastHeardMs = m_clock.NowMs();
}

void NetSession::SettingsLoaded(MatchState& match) {
    if (m_side == Side::Host) m_settings = SettingsOf(match);
    else if (m_settings) ApplySettings(match, *m_settings);
}

bool NetSession::Field(int32_t& width, int32_t& height) const {
    if (m_side != Side::Guest || !m_settings) return false;
    width = m_settings->dispX;
    height = m_settings->dispY;
    return true;
}

bool NetSession::TakeAction(const MenuAction& action, ProgramState& state) {
    if (action.kind != MenuAction::Kind::StartMatch) return false;
    if (m_phase != Phase::Running) {
        // A local match after the session: the reason has been read.
        state.screen.Notice.clear();
        return false;
    }
    // Nothing starts while the other player is away.
    if (Rejoining()) return true;
    // Only the host starts a match, on both machines at once; the guest's Play says so.
    if (m_side == Side::Host) {
        if (const auto command = Issue(CommandKind::Play)) Send(*command);
    } else {
        m_onlyHostAtMs = m_clock.NowMs();
    }
    return true;
}

bool NetSession::TakeClose(ProgramState& state) {
    if (m_phase != Phase::Running) return false;
    // Escape gives up the wait for the other player.
    if (Rejoining()) {
        End(state, QuitLine);
        return true;
    }
    IssueClose(state);
    return true;
}

// The match closes on both machines at the tick its command is stamped for; one command until it has run.
void NetSession::IssueClose(const ProgramState& state) {
    if (state.match.GameState != GameScreen::StatePlaying || m_closeIssued) return;
    if (const auto command = Issue(CommandKind::CloseMatch)) {
        Send(*command);
        m_closeIssued = true;
    }
}

void NetSession::Frame(ProgramState& state, LocalControls& controls) {
    if (m_phase != Phase::Running) return;
    if (m_resumeDue) {
        SharedState shared;
        shared.bytes = m_resumeDue->state;
        RestoreShared(state, shared);
        m_resumeDue.reset();
    }
    if (Rejoining()) {
        Rejoin(state);
        try {
            if (Rejoining() && IsDown(controls.LocalKeys(), Scan::Escape)) End(state, QuitLine);
        } catch (const GameError&) {}
    }
    if (m_phase != Phase::Running || Rejoining()) return;
    if (m_rollback && !m_confirmedStarted) StartConfirmed(state);
    if (m_rollback) {
        if (!m_effects) m_effects.emplace(m_side, controls);
        m_recorder = controls.Recorder();
    }
    Receive(state);
    if (m_phase != Phase::Running) return;
    // What arrived shows at once, tick or no tick.
    if (m_rollback) Correct(state);
    const int64_t now = m_clock.NowMs();
    if (now - m_lastHeardMs >= SilenceMs) return StartRejoin(state);
    if (m_linkGone) return;

    if (const int64_t shifted = m_timeline->KeepUpToDate(now); shifted != 0 && m_probe)
        m_probe->TimelineShifted(shifted);
    const int ran = m_timeline->RunDue(now, [&](const DueTick& t) {
        if (m_rollback) return t.kind == TickKind::Clock || RollbackMoveTick(state, controls);
        if (t.kind == TickKind::Move) return SharedMoveTick(state, controls);
        if (!state.timers.tmrTimeLimit.Enabled()) return true;
        const bool closed = RunClockTick(state);
        if (MatchRecorder* recorder = controls.Recorder()) recorder->ClockTickRan(state, closed);
        if (closed) controls.MatchEndEffect(m_inputs->NextTick(), state.match);
        return true;
    });
    if (ran == 0 && m_waitingSinceMs >= 0) {
        // While waiting, say again what was said, once a tick: a lost packet must not stall both sides for
        // good, and a fast frame rate must not multiply the packets.
        if (now - m_lastInputSentMs >= MoveIntervalMs) SendInputs();
        // Escape is heard while the ticks wait; its close runs when they go on.
        try {
            if (IsDown(controls.LocalKeys(), Scan::Escape)) IssueClose(state);
        } catch (const GameError&) {}
    }
    if (const auto tick = m_hashes.Desync()) {
        Send(Leave{LeaveReason::Desync, *tick});
        End(state, "Desync at tick " + std::to_string(*tick));
    }
}

// The other side has been silent too long: the host lets it go and keeps its place, a guest calls again.
// The match stands still until it goes on from the host's state, or the wait ends the session.
void NetSession::StartRejoin(ProgramState& state) {
    if (m_side == Side::Host) m_link->DropPeer();
    else if (!m_link->Redial()) return End(state, LostLine);
    m_rejoinSinceMs = m_clock.NowMs();
    m_connectedMs = m_helloSentMs = -1;
    m_handshakeSent.reset();
    m_linkGone = false;
    m_waitingSinceMs = -1;
    m_waitShown = false;
}

void NetSession::Rejoin(ProgramState& state) {
    std::vector<TransportEvent> events = std::move(m_carried);
    m_carried.clear();
    m_link->Service(events, 0);
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (m_phase != Phase::Running) return;
        if (!Rejoining()) {
            // What came after the Resume belongs to the match that goes on.
            m_carried.assign(std::make_move_iterator(events.begin() + static_cast<std::ptrdiff_t>(i)),
                             std::make_move_iterator(events.end()));
            return;
        }
        const TransportEvent& e = events[i];
        const int64_t now = m_clock.NowMs();
        switch (e.kind) {
            case TransportEvent::Kind::Connected:
                m_connectedMs = now;
                if (m_side == Side::Guest) {
                    m_handshakeSent = Hello{ProtocolVersion, m_build, m_maxFieldX, m_maxFieldY, m_code, m_play.mode};
                    Send(*m_handshakeSent);
                    m_helloSentMs = m_copySentMs = now;
                }
                break;
            case TransportEvent::Kind::Received: {
                const Decoded d = DecodePacket(e.bytes);
                if (!d.ok) m_rejected.Add(d.reason);
                else if (!MayComeOn(d.message, e.channel)) m_rejected.Add(Reject::WrongChannel);
                else RejoinMessage(d.message, state);
                break;
            }
            case TransportEvent::Kind::Closed:
                m_connectedMs = m_helloSentMs = -1;
                m_handshakeSent.reset();
                if (m_side == Side::Guest) m_redialAtMs = now + RedialGapMs;
                break;
        }
    }
    if (!Rejoining() || m_phase != Phase::Running) return;
    const int64_t now = m_clock.NowMs();
    if (now - m_rejoinSinceMs >= RejoinWaitMs) return End(state, LostLine);
    // As in the handshake: a stranger that says nothing does not keep the place, and the Hello goes again.
    if (m_side == Side::Host && m_connectedMs >= 0 && now - m_connectedMs >= HelloWaitMs) {
        m_link->Close();
        m_connectedMs = -1;
    }
    // A call the host never answers (it was busy with the old connection still, or the wire is dead) is
    // made again.
    if (m_side == Side::Guest && m_helloSentMs >= 0 && now - m_helloSentMs >= HelloWaitMs) {
        m_helloSentMs = -1;
        m_handshakeSent.reset();
        m_redialAtMs = now;
    }
    if (m_side == Side::Guest && m_redialAtMs >= 0 && now >= m_redialAtMs) {
        m_redialAtMs = -1;
        if (!m_link->Redial()) return End(state, LostLine);
    }
    if (m_side == Side::Guest && m_handshakeSent && now - m_copySentMs >= MoveIntervalMs) {
        m_link->Send(Channel::Inputs, EncodePacket(*m_handshakeSent));
        m_copySentMs = now;
    }
}

void NetSession::RejoinMessage(const Message& message, ProgramState& state) {
    const int64_t now = m_clock.NowMs();
    if (const auto* hello = std::get_if<Hello>(&message); hello && m_side == Side::Host) {
        // The returning player is whoever comes with a Hello this host would take, as at the first join.
        if (m_connectedMs < 0) return m_rejected.Add(Reject::Unexpected);
        if (!HelloAccepted(*hello)) return;
        Resume resume{WelcomeNow(*m_settings), static_cast<uint32_t>(m_timeline->MoveTicksRun()),
                      static_cast<uint32_t>(m_timeline->ClockTicksRun()), CaptureShared(state).bytes};
        if (m_rollback) {
            // Both go on from the last tick both had final keys for: what this side ran past it was a guess.
            const auto confirmed = static_cast<uint32_t>(m_rollback->ConfirmedTicks());
            const SharedState kept = CaptureShared(*m_confirmed);
            RestoreShared(state, kept);
            resume.moveTicks = confirmed;
            resume.clockTicks = RollbackInputs::ClockTicksBefore(confirmed);
            resume.state = kept.bytes;
        }
        m_handshakeTaken = *hello;
        m_handshakeSent = resume;
        Send(resume);
        GoOn(resume, now);
    } else if (const auto* resume = std::get_if<Resume>(&message); resume && m_side == Side::Guest) {
        // Only this session's host, with a match this game could be in.
        if (m_helloSentMs < 0 || resume->welcome.protocol != ProtocolVersion ||
            !SameBuild(m_build, resume->welcome.build) || resume->welcome.settings != m_settings ||
            resume->welcome.sessionSeed != m_seed || !StateTakeable(m_clock, *resume))
            return m_rejected.Add(Reject::Conflict);
        SharedState shared;
        shared.bytes = resume->state;
        RestoreShared(state, shared);
        m_handshakeTaken = *resume;
        GoOn(*resume, now - (now - m_helloSentMs) / 2);
    } else if (const auto* refusal = std::get_if<Refusal>(&message); refusal && m_side == Side::Guest) {
        End(state, RefusalLine(*refusal));
    } else {
        m_rejected.Add(Reject::Unexpected);
    }
}

// Both sides go on from the host's tick with fresh inputs, timeline, measure and hashes: nothing of the
// time before the drop is waited for or run again.
void NetSession::GoOn(const Resume& resume, int64_t nextDueMs) {
    const int64_t now = m_clock.NowMs();
    TakePlay(resume.welcome);
    FreshInputs(resume.moveTicks);
    m_timeline = SharedTimeline::GoingOn(nextDueMs, resume.moveTicks, resume.clockTicks);
    m_meter.emplace(now);
    m_hashes = HashExchange{};
    m_heardInputs = false;
    m_delayChangeOpen = false;
    m_closeIssued = false;
    m_wantOtherSinceMs = -1;
    m_waitingSinceMs = -1;
    m_waitShown = false;
    m_linkGone = false;
    m_lastHeardMs = now;
    m_lastInputSentMs = now;
    m_rejoinSinceMs = -1;
    m_redialAtMs = -1;
}

void NetSession::Receive(ProgramState& state) {
    std::vector<TransportEvent> events = std::move(m_carried);
    m_carried.clear();
    m_link->Service(events, 0);
    for (const TransportEvent& e : events) {
        if (m_phase != Phase::Running) return;
        if (e.kind == TransportEvent::Kind::Closed) {
            if (e.reason == CloseReason::Left) return End(state, LeftLine);
            // The link's own time-out: the session's silence decides.
            m_linkGone = true;
            return;
        }
        if (e.kind != TransportEvent::Kind::Received) continue;
        m_lastHeardMs = m_clock.NowMs();
        const Decoded d = DecodePacket(e.bytes);
        std::optional<Reject> rejected;
        if (!d.ok) rejected = d.reason;
        else if (!MayComeOn(d.message, e.channel)) rejected = Reject::WrongChannel;
        else if (m_handshakeTaken && d.message == *m_handshakeTaken) continue;  // a copy, or the original after it
        else if (const auto* run = std::get_if<InputRun>(&d.message)) {
            rejected = m_rollback ? m_rollback->Receive(*run) : m_inputs->Receive(*run);
            if (!rejected) {
                m_meter->Took(*run, m_clock.NowMs());
                m_heardInputs = true;
            }
        } else if (const auto* command = std::get_if<Command>(&d.message))
            rejected = m_rollback ? m_rollback->Receive(*command) : m_inputs->Receive(*command);
        else if (const auto* hash = std::get_if<StateHash>(&d.message))
            rejected = m_hashes.Receive(*hash, m_rollback ? m_rollback->NextTick() : m_inputs->NextTick());
        else if (const auto* leave = std::get_if<Leave>(&d.message))
            return End(state, leave->reason == LeaveReason::Desync ? "Desync at tick " + std::to_string(leave->tick)
                                                                   : std::string(LeftLine));
        else rejected = Reject::Unexpected;
        if (rejected) m_rejected.Add(*rejected);
    }
}

// After each movement tick: the guest's timeline keeps with the host's (one side follows, so that the two do
// not chase each other across the link's lag), and the host sets the delay the link calls for, at a tick both
// sides run the change at (a command, so that neither runs that tick before it knows). One change at a time;
// a fall only after the link has called for it a while.
void NetSession::FollowLink() {
    if (const auto ahead = m_meter->OtherAheadMs(m_timeline->StartMs()); ahead && m_side == Side::Guest)
        m_timeline->FollowOther(*ahead);
    // A rollback session's delay is set once, by the host's settings.
    if (m_rollback) return;
    auto wanted = m_meter->DelayWanted();
    if (wanted && *wanted < m_inputs->Delay()) wanted = std::max(*wanted, *m_meter->DelayWanted(FallSlackMs));
    if (m_side != Side::Host || m_delayChangeOpen || !wanted || *wanted == m_inputs->Delay()) {
        m_wantOtherSinceMs = -1;
        return;
    }
    const int64_t now = m_clock.NowMs();
    const bool rise = *wanted > m_inputs->Delay();
    // The wait runs while the link calls for the same direction: a round trip that wavers between two lower
    // delays must not restart it. A fall goes no lower than the link allowed all along; a rise to what it
    // asks for now.
    if (m_wantOtherSinceMs < 0 || rise != (m_wantedDelay > m_inputs->Delay())) {
        m_wantOtherSinceMs = now;
        m_wantedDelay = *wanted;
    }
    m_wantedDelay = rise ? *wanted : std::max(m_wantedDelay, *wanted);
    if (now - m_wantOtherSinceMs < (rise ? RiseAfterMs : FallAfterMs)) return;
    if (const auto command = m_inputs->Issue(CommandKind::Delay, static_cast<uint8_t>(m_wantedDelay))) {
        Send(*command);
        m_delayChangeOpen = true;
        m_wantOtherSinceMs = -1;
    }
}

bool NetSession::Waiting(bool mayRun) {
    const int64_t now = m_clock.NowMs();
    if (!mayRun) {
        if (m_waitingSinceMs < 0) m_waitingSinceMs = now;
        m_waitShown = now - m_waitingSinceMs >= WaitShownMs;
        return true;
    }
    if (m_waitingSinceMs >= 0 && m_probe) m_probe->Stalled(now - m_waitingSinceMs);
    m_waitingSinceMs = -1;
    m_waitShown = false;
    return false;
}

bool NetSession::SharedMoveTick(ProgramState& state, LocalControls& controls) {
    if (m_probe && !m_probe->MayRun(MoveTicksRun())) return false;
    if (Waiting(m_inputs->MayRun())) return false;

    const TickInputs in = m_inputs->Inputs();
    for (const StampedCommand& c : in.commands) {
        const bool closed = RunCommand(c, state);
        if (MatchRecorder* recorder = controls.Recorder()) {
            if (c.kind == CommandKind::Play) recorder->Started(state, true);
            else if (closed) recorder->Closed(state, MatchEnd::Closed);
        }
        if (closed) controls.MatchEndEffect(m_inputs->NextTick(), state.match);
    }

    const KeyState local = SharedTickKeys(controls);
    if (IsDown(local, Scan::Escape)) IssueClose(state);

    const uint32_t tick = m_inputs->NextTick();
    KeyState keys{};
    HoldBits(keys, in.keys[0], Scan::Left, Scan::Right, Scan::Up, Scan::Down);
    HoldBits(keys, in.keys[1], Scan::A, Scan::D, Scan::W, Scan::S);
    // The overlay is each machine's own.
    keys[Scan::Tab] = local[Scan::Tab];
    if (state.timers.tmrMove.Enabled()) {
        const bool playing = state.match.GameState == GameScreen::StatePlaying;
        const std::array<int32_t, 2> before = {state.match.Players[1].Score, state.match.Players[2].Score};
        const uint32_t seed = PlacementSeed(m_seed, tick);
        const TickResult result = RunMoveTick(state, keys, seed);
        if (MatchRecorder* recorder = controls.Recorder()) recorder->MoveTickRan(state, keys, seed, result);
        // Only this machine's pads exist, and they all steer its player's ball.
        if (result.wallHit[m_side == Side::Host ? 0 : 1]) controls.LocalWallHit();
        controls.TickEffects(tick, result, state.match);
        // A match that the point limit ends in this tick has its scores cleared already: a wall hit is the
        // other player's point. (The ticks go on after it, on the menu, as the timers do.)
        const MatchState& match = state.match;
        if (playing && match.GameState == GameScreen::StatePlaying)
            m_lastScore = {match.Players[1].Score, match.Players[2].Score};
        else if (playing) m_lastScore = {before[0] + result.wallHit[1], before[1] + result.wallHit[0]};
    }
    if (m_probe) m_probe->TickRan(tick, state);

    m_inputs->Advance(LocalBits(local));
    SendInputs();
    FollowLink();
    HashAfter(m_inputs->NextTick(), state);
    return true;
}

// A rollback tick runs at once on this side's keys and the other's as known or guessed; the confirmed state
// follows as the other's keys arrive.
bool NetSession::RollbackMoveTick(ProgramState& state, LocalControls& controls) {
    if (m_probe && !m_probe->MayRun(MoveTicksRun())) return false;
    Correct(state);
    if (m_phase != Phase::Running || Waiting(m_rollback->MayRun())) return false;
    const KeyState local = SharedTickKeys(controls);
    if (IsDown(local, Scan::Escape)) IssueClose(state);
    // The overlay is each machine's own: Tab is seen in the first run of a tick only.
    m_rollback->Run(state, LocalBits(local), IsDown(local, Scan::Tab), *m_effects);
    SendInputs();
    FollowLink();
    return true;
}

void NetSession::StartConfirmed(const ProgramState& state) {
    RestoreShared(*m_confirmed, CaptureShared(state));
    m_confirmedScoresBefore = {m_confirmed->match.Players[1].Score, m_confirmed->match.Players[2].Score};
    m_rollback->FollowConfirmed(*m_confirmed, *this);
    m_confirmedStarted = true;
}

void NetSession::Correct(ProgramState& state) {
    const Player before = state.match.Players[m_side == Side::Host ? 2 : 1];
    const uint32_t again = m_rollback->Correct(state, *m_effects);
    if (again > 0 && m_probe) {
        const Player& after = state.match.Players[m_side == Side::Host ? 2 : 1];
        m_probe->Corrected(again, std::hypot(after.X - before.X, after.Y - before.Y));
    }
}

void NetSession::CommandRan(uint32_t, const StampedCommand& command, const ProgramState& state, bool closed) {
    if (command.kind == CommandKind::Play) {
        m_lastScore = {};
        if (m_side == Side::Guest) m_ballShownAtMs = m_clock.NowMs();
        if (m_recorder) m_recorder->Started(state, true);
    } else if (closed && m_recorder) {
        m_recorder->Closed(state, MatchEnd::Closed);
    }
    if (command.from == m_side && command.kind == CommandKind::CloseMatch) m_closeIssued = false;
}

void NetSession::ClockTickRan(uint32_t, const ProgramState& state, bool closed) {
    if (m_recorder) m_recorder->ClockTickRan(state, closed);
}

void NetSession::MoveTickRan(uint32_t, const ProgramState& state, const KeyState& keys, uint32_t seed,
                             const TickResult& result) {
    if (m_recorder) m_recorder->MoveTickRan(state, keys, seed, result);
    // As in lockstep: a match the point limit ended in this tick has its scores cleared already.
    const MatchState& match = state.match;
    if (match.GameState == GameScreen::StatePlaying) m_lastScore = {match.Players[1].Score, match.Players[2].Score};
    else if (result.matchClosed)
        m_lastScore = {m_confirmedScoresBefore[0] + result.wallHit[1], m_confirmedScoresBefore[1] + result.wallHit[0]};
}

void NetSession::TickEnded(uint32_t tick, ProgramState& state) {
    if (m_probe) m_probe->TickRan(tick, state);
    m_confirmedScoresBefore = {state.match.Players[1].Score, state.match.Players[2].Score};
    HashAfter(tick + 1, state);
}

void NetSession::HashAfter(uint32_t ticksRun, const ProgramState& state) {
    if (!IsHashTick(ticksRun)) return;
    const uint64_t hash = HashOf(state);
    m_hashes.RecordLocal(ticksRun, hash);
    Send(StateHash{ticksRun, hash});
}

std::optional<Command> NetSession::Issue(CommandKind kind, uint8_t value) {
    if (m_rollback) return m_rollback->Issue(kind);
    return m_inputs->Issue(kind, value);
}

int32_t NetSession::Delay() const {
    if (m_rollback) return m_rollback->Delay();
    return m_inputs ? m_inputs->Delay() : m_delay;
}

int64_t NetSession::ConfirmedTicks() const {
    return m_rollback ? static_cast<int64_t>(m_rollback->ConfirmedTicks()) : MoveTicksRun();
}

bool NetSession::RunCommand(const StampedCommand& command, ProgramState& state) {
    if (command.kind == CommandKind::Delay) {
        m_inputs->SetDelay(command.value);
        m_delayChangeOpen = false;
        if (m_probe) m_probe->DelayChanged(command.value);
        return false;
    }
    bool closed = false;
    if (command.kind == CommandKind::Play) {
        m_lastScore = {};
        if (m_side == Side::Guest) m_ballShownAtMs = m_clock.NowMs();
        // From whatever screen this machine shows.
        StartMatch(state);
    } else if (state.match.GameState == GameScreen::StatePlaying) {
        CloseMatch(state);
        closed = true;
    }
    if (command.from == m_side) m_closeIssued = false;
    return closed;
}

void NetSession::End(ProgramState& state, const std::string& reason) {
    if (m_phase == Phase::Ended) return;
    m_phase = Phase::Ended;
    m_waitShown = false;
    // The score of the match played last, also when the menu after it shows 0:0; in a rollback session as
    // both sides had it.
    const MatchState& scored = m_confirmed ? m_confirmed->match : state.match;
    if (scored.GameState == GameScreen::StatePlaying) m_lastScore = {scored.Players[1].Score, scored.Players[2].Score};
    const int32_t p1 = m_lastScore[0], p2 = m_lastScore[1];
    StopMatch(state);
    state.screen.Notice = reason + ", score " + std::to_string(p1) + ":" + std::to_string(p2);
    CloseLink();
    m_out << "session ended: " << reason << ", score " << p1 << ":" << p2 << "\n";
    m_out.flush();
}

void NetSession::ProgramEnds(ProgramState& state) {
    if (m_phase != Phase::Running) return;
    Send(Leave{LeaveReason::Quit, 0});
    End(state, QuitLine);
}

std::string NetSession::FrameRateSuffix() const {
    if (m_phase != Phase::Running) return {};
    return "  rtt " + std::to_string(m_meter->RoundTripMs()) + " ms  loss " + std::to_string(m_meter->LossPercent()) +
           "%  delay " + std::to_string(Delay()) + (m_rollback ? "  rollback" : "");
}

void NetSession::DrawNotice(DrawContext& ctx, const std::string& text, int32_t y) {
    GuardedDisplay display(ctx.display);
    display.SetForeColor(FrameRateColour);
    display.SetFont(FontSource::Label);
    GuardedStep([&] { ctx.display.DrawText(CentredLabelX(ctx.display, ctx.match, text), y, text); });
}

void NetSession::DrawOver(DrawContext& ctx) {
    if (m_phase != Phase::Running) return;
    const int64_t now = m_clock.NowMs();
    if (Rejoining()) {
        const int64_t left = (RejoinWaitMs - (now - m_rejoinSinceMs) + 999) / 1000;
        const std::string line = m_side == Side::Host ? HostWaitsLine : ReconnectingLine;
        DrawNotice(ctx, line + " (" + std::to_string(std::max<int64_t>(left, 0)) + " s)", ResultLineY(ctx.match));
    }
    if (m_waitShown) DrawNotice(ctx, WaitingLine, ResultLineY(ctx.match));
    if (m_ballShownAtMs >= 0 && now - m_ballShownAtMs < BallShownMs)
        DrawNotice(ctx, BallLine, ResultLineY(ctx.match) - NoticeLineStep);
    if (m_onlyHostAtMs >= 0 && now - m_onlyHostAtMs < OnlyHostShownMs &&
        ctx.match.GameState != GameScreen::StatePlaying)
        DrawNotice(ctx, OnlyHostLine, ResultLineY(ctx.match) - NoticeLineStep);
}

uint64_t NetSession::HashOf(const ProgramState& state) { return SharedStateHash(state); }

}  // namespace zarvo::net
