// The game program as its window runs it: start-up, the screen loop, and the events both let run.
#pragma once

#include "keyboard.h"
#include "log.h"
#include "match.h"
#include "menu.h"
#include "platform.h"

#include <optional>

namespace zarvo {

class SettingsFile;

class GameProgram {
public:
    explicit GameProgram(Platform& platform);
    GameProgram(const GameProgram&) = delete;
    GameProgram& operator=(const GameProgram&) = delete;

    // The window's activation: the whole start-up sequence and then the screen loop. Returns when the
    // game is over; ProgramEnded leaves it when an action ends the program at once.
    void Activate();

    // Lets every pending window event run, then the due timers.
    void ProcessPendingEvents() { m_pump.ProcessPending(); }

    MatchState match;
    ScreenLoopState screen;
    ScreenLog log;
    MatchTimers timers;
    KeyState keys{};

    // The error that stopped start-up, if one did.
    const std::optional<GameError>& StartupError() const { return m_startupError; }
    bool KeyboardFailed() const { return m_keyboardFailed; }

private:
    void StartupSequence();
    void LoadSettings(const SettingsFile& settings);
    void WaitForExit();
    void Working();
    void OpenDisplay();
    void LoadSheets();
    void Frame();

    void OnInput(const InputEvent& e);
    void OnMoveTimer();
    MenuContext Menu();

    Platform& m_platform;
    EventPump m_pump;
    std::optional<GameError> m_startupError;
    bool m_keyboardFailed = false;
};

}  // namespace zarvo
