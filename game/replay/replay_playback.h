// A kept match shown in the window as it was played: the replay takes the ticks over from the program's
// timers, at their pace, with the scores, the pause pictures and the sounds. Space pauses; Escape (or a
// pad's Start) leaves to the menu, which names the recorded result, as does the replay's own end.
#pragma once

#include "core/session_hooks.h"
#include "replay_file.h"

namespace zarvo::replay {

class ReplayPlayback final : public SessionHooks {
public:
    static constexpr int64_t MoveIntervalMs = 30;

    ReplayPlayback(Replay replay, const Clock& clock);

    bool RunsTicks() const override { return !m_done; }
    void SettingsLoaded(MatchState& match) override;
    bool Field(int32_t& width, int32_t& height) const override;
    bool TakeAction(const MenuAction& action, ProgramState& state) override;
    bool TakeClose(ProgramState& state) override;
    void Frame(ProgramState& state, LocalControls& controls) override;
    std::string FrameRateSuffix() const override;
    void DrawOver(DrawContext& ctx) override;
    void ProgramEnds(ProgramState&) override {}

    bool Paused() const { return m_paused; }
    bool Done() const { return m_done; }
    uint32_t MoveTicksRun() const { return m_run.MoveTicksRun(); }

private:
    void Leave(ProgramState& state, LocalControls* controls);

    Replay m_replay;
    ReplayRun m_run;
    const Clock& m_clock;
    MatchState m_startMatch;
    bool m_begun = false;
    bool m_done = false;
    bool m_paused = false;
    bool m_spaceWasDown = true;
    bool m_escapeWasDown = true;
    // Left by a held Escape that has not been let go yet.
    bool m_escapeHeldFromReplay = false;
    int64_t m_startMs = 0;
    int64_t m_pausedAtMs = 0;
};

}  // namespace zarvo::replay
