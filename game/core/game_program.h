// The game program as a machine its driver steps: start-up, the start-up pause, the screen loop, the end.
#pragma once

#include "controls.h"
#include "events.h"
#include "log.h"
#include "platform.h"
#include "program_state.h"
#include "session_hooks.h"
#include "sound_effects.h"

#include <optional>

namespace zarvo {

class SettingsFile;
class GuardedDisplay;

// Where the program stands; each Step() runs one pass of the phase it starts in.
enum class ProgramPhase : uint8_t {
    Starting,        // next: start-up up to the pause (log lines, settings, MenuX)
    Pause,           // next: one event-processing pass of the start-up pause
    Launching,       // next: the rest of start-up (pointer, keyboard) and the screen loop's set-up
    ScreenLoop,      // next: one frame
    WaitingForExit,  // next: one event-processing pass of the wait for Exit (after a failed start-up)
    Ended,
};

class GameProgram : private LocalControls {
public:
    static constexpr int PausePasses = 6001;

    // `session`, when given, is consulted from the first step on and told once when the program ends; it
    // outlives the program.
    explicit GameProgram(Platform& platform, SessionHooks* session = nullptr);
    GameProgram(const GameProgram&) = delete;
    GameProgram& operator=(const GameProgram&) = delete;

    // Runs one pass. An action that ends the program ends the pass: nothing later in it runs.
    void Step();

    ProgramPhase Phase() const { return m_phase; }
    bool Ended() const { return m_phase == ProgramPhase::Ended; }
    int ExitStatus() const { return 0; }
    // Passes of the start-up pause run so far.
    int PausePassesDone() const { return m_pausePasses; }

    const ProgramState& State() const { return m_state; }
    const MatchState& Match() const { return m_state.match; }
    const ScreenLoopState& Screen() const { return m_state.screen; }
    const MatchTimers& Timers() const { return m_state.timers; }
    const ScreenLog& Log() const { return m_log; }
    // The error that stopped start-up, if one did.
    const std::optional<GameError>& StartupError() const { return m_startupError; }
    const Controls& ControlsInUse() const { return m_controls; }

    // The driver stops stepping before the program ended (a script that ran out): the session is told, as
    // at every end.
    void Abandon();

    // For drivers that set up a situation between steps (the headless driver's `set`, the benchmarks); the
    // game itself never calls it.
    template <typename Change>
    void Override(Change&& change) {
        change(m_state);
    }

private:
    void StartupUntilPause();
    void StartupAfterPause();
    void LoadSettings(const SettingsFile& settings);
    void FailStartup(const GameError& e);
    void BeginWaitForExit();
    void OpenDisplay();
    void LoadSheets();
    void Frame();
    void Finish(bool unloadWindow);
    void TellSessionTheEnd();
    void SessionStoppedTicks();

    void OnInput(const InputEvent& e);
    // True when the action leaves the pass going on.
    bool Apply(const MenuAction& action);
    void OnMoveTimer();
    // LocalControls: what a session's tick takes from this machine, as a local tick does.
    KeyState LocalKeys() override;
    void LocalWallHit() override;
    void TickEffects(uint32_t tick, const TickResult& result, const MatchState& match) override {
        m_sound.Tick(tick, result, match);
    }
    void MatchEndEffect(uint32_t tick, const MatchState& match) override { m_sound.MatchEnd(tick, match); }
    MatchRecorder* Recorder() override { return m_platform.recorder; }
    void OnPadEvent(const InputEvent& e);
    void OnStartButton();
    void DrawPadNotice(GuardedDisplay& display);
    bool SessionRunsTicks() const;
    void ProcessPendingEvents() { m_pump.ProcessPending(); }

    Platform& m_platform;
    SessionHooks* m_session;
    bool m_sessionTold = false;
    ProgramState m_state;
    ScreenLog m_log;
    KeyState m_keys{};
    Controls m_controls;
    EventPump m_pump;
    ProgramPhase m_phase = ProgramPhase::Starting;
    int m_pausePasses = 0;
    bool m_endRequested = false;
    std::optional<GameError> m_startupError;
    SoundEffects m_sound;
    // Movement ticks this program has run itself: the tick its effects are keyed by.
    uint32_t m_moveTicks = 0;
};

}  // namespace zarvo
