// A network session of two machines: the handshake, then the match in lockstep on the shared timeline,
// the hash exchange and the session's end. The program consults it through SessionHooks.
#pragma once

#include "core/clock.h"
#include "core/session_hooks.h"
#include "net/link_meter.h"
#include "net/lockstep_inputs.h"
#include "net/rollback_inputs.h"
#include "net/shared_timeline.h"
#include "net/state_hash.h"
#include "net/transport.h"
#include "rollback_effects.h"
#include "session_probe.h"

#include <array>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zarvo::net {

// How this side wants to play. The host's input delay and window hold for both sides; the modes must agree.
struct NetPlay {
    NetMode mode = NetMode::Rollback;
    int32_t inputDelay = RollbackInputs::DefaultInputDelay;
    int32_t window = RollbackInputs::DefaultWindow;
};

class NetSession final : public SessionHooks, private TickSink {
public:
    enum class Phase : uint8_t { Handshake, Running, Ended };

    // Without a packet for this long the other machine counts as gone.
    static constexpr int64_t SilenceMs = 5000;
    // A guest that has no answer by then gives up.
    static constexpr int64_t ReachMs = 10000;
    // Waiting this long for the other's keys shows it on the screen.
    static constexpr int64_t WaitShownMs = 500;
    // A connected guest that has said nothing by then is dropped, and the host waits for the next.
    static constexpr int64_t HelloWaitMs = 3000;
    // How long the host's screen shows why it refused a guest, and the guest's the notices of its Play and
    // of its ball.
    static constexpr int64_t RefusalShownMs = 3000;
    static constexpr int64_t OnlyHostShownMs = 2000;
    static constexpr int64_t BallShownMs = 3000;
    // The link must call for another delay this long before the host changes it: a rise soon, since every
    // tick short stalls; a fall late, since it drops keys.
    static constexpr int64_t RiseAfterMs = 300;
    static constexpr int64_t FallAfterMs = 3000;
    // A fall must hold with this much more on the way too, so that a link near a tick's edge does not make
    // the delay go up and down.
    static constexpr int64_t FallSlackMs = 10;
    // After the silence, how long the host waits for the other player to come back and a guest still
    // running tries to; the match stands still meanwhile.
    static constexpr int64_t RejoinWaitMs = 30000;
    // A guest whose call was turned away (the host still held the old connection) calls again this much later.
    static constexpr int64_t RedialGapMs = 250;

    // `peerName` is "HOST:PORT" for the guest's lines; `out` takes the line printed when the session ends.
    NetSession(Side side, std::unique_ptr<Transport> link, const Clock& clock, std::ostream& out,
               std::string peerName = {});
    ~NetSession() override;

    // Before the handshake: what this side says it is, and the largest field its renderer holds.
    void SetIdentity(const BuildIdentity& build) { m_build = build; }
    // Never beyond MaxGuestFieldSide: a host's field is refused before anything of it is made.
    void SetMaxField(uint16_t width, uint16_t height);
    // The session code the guest must present, or that it presents; empty for none.
    void SetCode(const std::string& code) { m_code = code; }
    // Before the handshake: the mode, and the rollback session's input delay and window.
    void SetPlay(const NetPlay& play) { m_play = play; }
    // The host's addresses, for its waiting line.
    void SetAddresses(const std::vector<std::string>& addresses);
    // A driver's or a test's watch on the session; it must outlive the session.
    void SetProbe(SessionProbe* probe) { m_probe = probe; }

    // One pass of the handshake, waiting up to `waitMs` for the link. The log box shows Status() meanwhile;
    // FailureLine() says why it ended without a session.
    Phase Handshake(int waitMs);
    Phase CurrentPhase() const { return m_phase; }
    Side OwnSide() const { return m_side; }
    // What the handshake waits for, or for a while why the host refused the last guest.
    std::string Status() const;
    const std::string& FailureLine() const { return m_failure; }
    // The mode agreed on, once running.
    NetMode Mode() const { return m_play.mode; }
    // The delay in use.
    int32_t Delay() const;
    // Ticks run on both players' final keys: all of them in lockstep.
    int64_t ConfirmedTicks() const;
    // In a rollback session: the state after ConfirmedTicks(), the same on both machines, and the buffer's
    // figures. Nothing otherwise.
    const ProgramState* ConfirmedState() const { return m_confirmed.get(); }
    const RollbackInputs* Rollback() const { return m_rollback ? &*m_rollback : nullptr; }
    // The link as the session measures it.
    const LinkMeter* Meter() const { return m_meter ? &*m_meter : nullptr; }
    int64_t MoveTicksRun() const { return m_timeline ? m_timeline->MoveTicksRun() : 0; }
    // When the session began (the handshake's end) and when its shared timeline began, on this side's clock;
    // none before the handshake ends.
    std::optional<int64_t> BeganMs() const { return m_timeline ? std::optional<int64_t>(m_beganMs) : std::nullopt; }
    std::optional<int64_t> TimelineStartMs() const {
        return m_timeline ? std::optional<int64_t>(m_timeline->StartMs()) : std::nullopt;
    }
    // Whether the session waits for the other side to come back.
    bool Rejoining() const { return m_rejoinSinceMs >= 0; }
    // The hash of the shared state the hash exchange sends.
    static uint64_t HashOf(const ProgramState& state);
    const RejectCounts& Rejected() const { return m_rejected; }

    // SessionHooks
    bool RunsTicks() const override { return m_phase == Phase::Running; }
    void SettingsLoaded(MatchState& match) override;
    bool Field(int32_t& width, int32_t& height) const override;
    bool TakeAction(const MenuAction& action, ProgramState& state) override;
    bool TakeClose(ProgramState& state) override;
    void Frame(ProgramState& state, LocalControls& controls) override;
    std::string FrameRateSuffix() const override;
    void DrawOver(DrawContext& ctx) override;
    void ProgramEnds(ProgramState& state) override;

private:
    void Send(const Message& message);
    void SendInputs();
    void HandshakeMessage(const Message& message);
    // False when the Hello is refused; it is then told why.
    bool HelloAccepted(const Hello& hello);
    // False when the Welcome is refused (and the host told why, or the handshake failed).
    bool WelcomeAccepted(const Welcome& welcome);
    std::string RefusalLine(const Refusal& refusal) const;
    void StartRejoin(ProgramState& state);
    void Rejoin(ProgramState& state);
    void RejoinMessage(const Message& message, ProgramState& state);
    void GoOn(const Resume& resume, int64_t nextDueMs);
    void Refuse(RefusalReason reason, const std::string& line);
    Welcome WelcomeNow(const SessionSettings& field) const;
    void TakePlay(const Welcome& welcome);
    void FreshInputs(uint32_t firstTick);
    void Begin(int64_t timelineStartMs);
    void HostWaitsAgain(const std::string& line);
    void Receive(ProgramState& state);
    void FollowLink();
    void DrawNotice(DrawContext& ctx, const std::string& text, int32_t y);
    bool SharedMoveTick(ProgramState& state, LocalControls& controls);
    bool RollbackMoveTick(ProgramState& state, LocalControls& controls);
    // The rollback session's first frame from a new start: the confirmed state starts as the shown one.
    void StartConfirmed(const ProgramState& state);
    void Correct(ProgramState& state);
    // True while the next tick may not run: waiting for the other side's keys, which may be shown.
    bool Waiting(bool mayRun);
    void Ran(ProgramState& state);
    std::optional<Command> Issue(CommandKind kind, uint8_t value = 0);
    void IssueClose(const ProgramState& state);
    // The confirmed run of a rollback session: what is kept, hashed and counted happens once, here.
    void CommandRan(uint32_t tick, const StampedCommand& command, const ProgramState& state, bool closed) override;
    void ClockTickRan(uint32_t tick, const ProgramState& state, bool closed) override;
    void MoveTickRan(uint32_t tick, const ProgramState& state, const KeyState& keys, uint32_t seed,
                     const TickResult& result) override;
    void TickEnded(uint32_t tick, ProgramState& state) override;
    void HashAfter(uint32_t ticksRun, const ProgramState& state);
    // True when it closed the match.
    bool RunCommand(const StampedCommand& command, ProgramState& state);
    void End(ProgramState& state, const std::string& reason);
    void FailHandshake(const std::string& line);
    void CloseLink();

    Side m_side;
    std::unique_ptr<Transport> m_link;
    const Clock& m_clock;
    std::ostream& m_out;
    std::string m_peerName;
    Phase m_phase = Phase::Handshake;

    BuildIdentity m_build;
    NetPlay m_play;
    uint16_t m_maxFieldX = MaxFieldSide;
    uint16_t m_maxFieldY = MaxFieldSide;
    std::optional<SessionSettings> m_settings;
    uint64_t m_seed = 0;
    int32_t m_delay = MinDelay;
    int64_t m_startedMs;
    int64_t m_connectedMs = -1;
    int64_t m_helloSentMs = -1;
    // This side's Hello or Welcome, sent again on the inputs channel until the other side is heard from
    // in the session, and the other's, whose copies are then passed over.
    std::optional<Message> m_handshakeSent;
    std::optional<Message> m_handshakeTaken;
    int64_t m_copySentMs = 0;
    bool m_heardInputs = false;
    std::string m_status;
    std::string m_failure;
    std::string m_code;
    std::string m_refusedLine;
    int64_t m_refusedAtMs = -1;

    // Events that arrived in the same batch as the handshake's last message, for the first frame.
    std::vector<TransportEvent> m_carried;
    std::optional<LockstepInputs> m_inputs;
    std::optional<RollbackInputs> m_rollback;
    // The rollback session's confirmed state, its start taken from the first frame, and what the shown
    // runs let out to this machine's player.
    std::unique_ptr<ProgramState> m_confirmed;
    bool m_confirmedStarted = false;
    std::optional<RollbackEffects> m_effects;
    MatchRecorder* m_recorder = nullptr;
    std::array<int32_t, 2> m_confirmedScoresBefore{};
    std::optional<SharedTimeline> m_timeline;
    std::optional<LinkMeter> m_meter;
    int64_t m_beganMs = 0;
    int64_t m_lastInputSentMs = 0;
    // The link went down under the session: it ends when the silence is long enough, not before.
    bool m_linkGone = false;
    bool m_delayChangeOpen = false;
    int64_t m_wantOtherSinceMs = -1;
    int32_t m_wantedDelay = 0;
    int64_t m_onlyHostAtMs = -1;
    int64_t m_ballShownAtMs = -1;
    std::array<int32_t, 2> m_lastScore{};
    HashExchange m_hashes;
    RejectCounts m_rejected;
    int64_t m_lastHeardMs = 0;
    int64_t m_waitingSinceMs = -1;
    bool m_waitShown = false;
    bool m_closeIssued = false;
    // When the other side fell silent, while the session waits for it to come back; -1 otherwise.
    int64_t m_rejoinSinceMs = -1;
    int64_t m_redialAtMs = -1;
    // A restarted guest's state from the host, put in place at its first frame.
    std::optional<Resume> m_resumeDue;
    SessionProbe* m_probe = nullptr;
};

}  // namespace zarvo::net
