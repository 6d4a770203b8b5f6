// A network session of two machines: the handshake, then the match in lockstep on the shared timeline,
// the hash exchange and the session's end. The program consults it through SessionHooks.
#pragma once

#include "core/clock.h"
#include "core/session_hooks.h"
#include "net/lockstep_inputs.h"
#include "net/shared_timeline.h"
#include "net/state_hash.h"
#include "net/transport.h"
#include "session_probe.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zarvo::net {

class NetSession final : public SessionHooks {
public:
    enum class Phase : uint8_t { Handshake, Running, Ended };

    // Without a packet for this long the other machine counts as gone.
    static constexpr int64_t SilenceMs = 5000;
    // A guest that has no answer by then gives up.
    static constexpr int64_t ReachMs = 10000;
    // Waiting this long for the other's keys shows it on the screen.
    static constexpr int64_t WaitShownMs = 500;
    // How far in all a timeline may move back to keep up with the other's.
    static constexpr int64_t MaxCatchUpMs = 5000;

    // `peerName` is "HOST:PORT" for the guest's lines; `out` takes the line printed when the session ends.
    NetSession(Side side, std::unique_ptr<Transport> link, const Clock& clock, std::ostream& out,
               std::string peerName = {});
    ~NetSession() override;

    // Before the handshake: what this side says it is, and the largest field its renderer holds.
    void SetIdentity(const BuildIdentity& build) { m_build = build; }
    void SetMaxField(uint16_t width, uint16_t height) { m_maxFieldX = width, m_maxFieldY = height; }
    // A driver's or a test's watch on the session; it must outlive the session.
    void SetProbe(SessionProbe* probe) { m_probe = probe; }

    // One pass of the handshake, waiting up to `waitMs` for the link. The log box shows Status() meanwhile;
    // FailureLine() says why it ended without a session.
    Phase Handshake(int waitMs);
    Phase CurrentPhase() const { return m_phase; }
    Side OwnSide() const { return m_side; }
    const std::string& Status() const { return m_status; }
    const std::string& FailureLine() const { return m_failure; }
    int32_t Delay() const { return m_delay; }
    int64_t MoveTicksRun() const { return m_timeline ? m_timeline->MoveTicksRun() : 0; }
    // When the shared timeline began, on this side's clock; none before the handshake ends.
    std::optional<int64_t> TimelineStartMs() const {
        return m_timeline ? std::optional<int64_t>(m_timeline->StartMs()) : std::nullopt;
    }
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
    void Refuse(RefusalReason reason, const std::string& line);
    void Begin(int64_t timelineStartMs);
    void Receive(ProgramState& state);
    void KeepUpWith(const InputRun& run);
    bool SharedMoveTick(ProgramState& state, LocalControls& controls);
    void IssueClose(const ProgramState& state);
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

    // Events that arrived in the same batch as the handshake's last message, for the first frame.
    std::vector<TransportEvent> m_carried;
    std::optional<LockstepInputs> m_inputs;
    std::optional<SharedTimeline> m_timeline;
    int64_t m_firstStartMs = 0;
    HashExchange m_hashes;
    RejectCounts m_rejected;
    int64_t m_lastHeardMs = 0;
    int64_t m_waitingSinceMs = -1;
    bool m_waitShown = false;
    bool m_closeIssued = false;
    SessionProbe* m_probe = nullptr;
};

}  // namespace zarvo::net
