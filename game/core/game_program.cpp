// Start-up, the screen loop and the wiring of window events to the rules, one pass per step.
#include "game_program.h"

#include "file_places.h"
#include "movement.h"
#include "numbers.h"
#include "screens.h"
#include "settings.h"

#include <iostream>

namespace zarvo {

namespace {
constexpr const char* SpriteFiles[] = {"\\kestrum\\graph\\balls.bmp", "\\kestrum\\graph\\cursor.bmp",
                                       "\\kestrum\\graph\\buttons.bmp"};
constexpr Sheet SpriteSheets[] = {Sheet::Balls, Sheet::Cursor, Sheet::Buttons};
}  // namespace

GameProgram::GameProgram(Platform& platform, SessionHooks* session)
    : m_platform(platform),
      m_session(session),
      m_state(platform.clock),
      m_pump(platform.events, [this](const InputEvent& e) { OnInput(e); }) {
    m_pump.AddTimer(m_state.timers.tmrMove, [this] {
        if (!SessionRunsTicks()) OnMoveTimer();
    });
    m_pump.AddTimer(m_state.timers.tmrTimeLimit, [this] {
        if (SessionRunsTicks()) return;
        const bool closed = RunClockTick(m_state);
        if (m_platform.recorder) m_platform.recorder->ClockTickRan(m_state, closed);
        if (closed) m_sound.MatchEnd(m_moveTicks, m_state.match);
    });
    m_pump.StopPassWhen([this] { return m_endRequested; });
    m_log.SetListener([this](const std::string& text) { m_platform.form.ShowLog(text); });
}

void GameProgram::Step() {
    switch (m_phase) {
        case ProgramPhase::Starting:
            try {
                StartupUntilPause();
                m_phase = ProgramPhase::Pause;
            } catch (const GameError& e) {
                FailStartup(e);
            }
            break;
        case ProgramPhase::Pause:
            ProcessPendingEvents();
            ++m_pausePasses;
            if (m_endRequested) Finish(false);
            else if (m_pausePasses == PausePasses) m_phase = ProgramPhase::Launching;
            break;
        case ProgramPhase::Launching: {
            try {
                StartupAfterPause();
            } catch (const GameError& e) {
                FailStartup(e);
            }
            break;
        }
        case ProgramPhase::ScreenLoop: Frame(); break;
        case ProgramPhase::WaitingForExit:
            ProcessPendingEvents();
            if (m_endRequested) Finish(false);
            break;
        case ProgramPhase::Ended: break;
    }
}

void GameProgram::OnInput(const InputEvent& e) {
    ScreenLoopState& screen = m_state.screen;
    switch (e.kind) {
        case InputEvent::Kind::MouseMove: MouseMove(screen, e.x, e.y); break;
        case InputEvent::Kind::MouseDown:
            MouseDown(m_state.match, screen, [this](const MenuAction& a) {
                m_sound.Click();
                return Apply(a);
            });
            break;
        case InputEvent::Kind::KeyDown: Apply(KeyDown(m_state.match, e.keyCode)); break;
        case InputEvent::Kind::ExitClick: m_endRequested = true; break;
        case InputEvent::Kind::PadAdded:
        case InputEvent::Kind::PadRemoved:
        case InputEvent::Kind::PadButtonMoved:
        case InputEvent::Kind::PadAxisMoved: OnPadEvent(e); break;
    }
}

bool GameProgram::SessionRunsTicks() const { return m_session && m_session->RunsTicks(); }

bool GameProgram::Apply(const MenuAction& action) {
    using Kind = MenuAction::Kind;
    if (m_session && m_session->TakeAction(action, m_state)) return true;
    switch (action.kind) {
        case Kind::None: break;
        case Kind::StartMatch:
            StartMatch(m_state);
            if (m_platform.recorder) m_platform.recorder->Started(m_state, false);
            break;
        case Kind::ShowScreen: ShowScreen(m_state.match, m_state.screen, action.screen); break;
        case Kind::LeaveLoop: m_state.screen.Running = false; break;
        case Kind::EndProgram:
            TellSessionTheEnd();
            m_platform.form.Unload();
            m_endRequested = true;
            return false;
    }
    return true;
}

KeyState GameProgram::LocalKeys() {
    m_platform.keyboard.GetDeviceState(m_keys);
    return m_controls.KeysFor(m_keys, m_phase == ProgramPhase::ScreenLoop);
}

void GameProgram::LocalWallHit() { m_controls.EveryPadHit(m_platform.controls); }

void GameProgram::OnMoveTimer() {
    // A key state that cannot be read ends the tick before its first rule.
    const KeyState keys = LocalKeys();
    const uint32_t seed = m_platform.clock.Seed();
    const TickResult result = RunMoveTick(m_state, keys, seed);
    if (m_platform.recorder) m_platform.recorder->MoveTickRan(m_state, keys, seed, result);
    m_controls.WallHits(result.wallHit, m_platform.controls);
    m_sound.Tick(++m_moveTicks, result, m_state.match);
}

void GameProgram::OnPadEvent(const InputEvent& e) {
    if (e.kind == InputEvent::Kind::PadAdded) m_sound.PadConnected();
    const bool startPressed = m_controls.OnPadEvent(e, m_platform.clock.NowMs(), m_platform.controls);
    // Before the screen loop runs, Start does nothing.
    if (startPressed && m_phase == ProgramPhase::ScreenLoop) OnStartButton();
}

// Start never ends the program: it closes a match, leaves a screen for the menu, or starts a match.
void GameProgram::OnStartButton() {
    switch (m_state.match.GameState) {
        case GameScreen::StatePlaying:
            // In a session the match closes on both machines, as that machine's Escape closes it.
            if (m_session && m_session->TakeClose(m_state)) break;
            // As an Escape seen by the keyboard step.
            CloseMatch(m_state);
            if (m_platform.recorder) m_platform.recorder->Closed(m_state, MatchEnd::Closed);
            m_sound.MatchEnd(m_moveTicks, m_state.match);
            break;
        case GameScreen::StateNotYet:
        case GameScreen::StateCredits:
        case GameScreen::StateBlank: Apply(KeyDown(m_state.match, KeyEscape)); break;
        case GameScreen::StateMenu: Apply(ButtonAction(1)); break;
        default: break;
    }
}

void GameProgram::DrawPadNotice(GuardedDisplay& display) {
    const auto notice = m_controls.NoticeAt(m_platform.clock.NowMs(), m_state.match.dispY);
    if (!notice) return;
    const Colour saved = display.GetForeColor(0);
    // In the colour of the ball it names.
    display.SetForeColor(notice->Player == 1 ? Player1Colour : Player2Colour);
    display.SetFont(FontSource::Debug);
    display.DrawText(notice->X, notice->Y, notice->Text);
    display.SetForeColor(saved);
}

void GameProgram::FailStartup(const GameError& e) {
    m_startupError = e;
    // The log line names no file; whoever reads standard error learns which one was looked for.
    if (!e.FileReason().empty()) std::cerr << SettingsFileErrorLine(e) << std::endl;
    m_log.LogLine("");
    m_log.LogLine(ErrorText(e));
    BeginWaitForExit();
}

void GameProgram::BeginWaitForExit() {
    // Exit is the only way on from here: the player needs a pointer to reach it.
    m_platform.form.ShowSystemPointer();
    m_phase = ProgramPhase::WaitingForExit;
}

void GameProgram::StartupUntilPause() {
    m_log.LogLine("Initializing...");
    m_log.LogLine("Initializing DirectX...");
    m_log.LogLine("");
    m_state.screen.Running = true;

    // No event can run between the reads of the log line and of the numbers, so they share one read.
    const SettingsFile settings = ReadGameSettings(m_platform, StartupSettingKeys());
    const auto shown = [&](const char* key) { return TrimBlanks(settings.Find("Screen", key).value_or("")); };
    const std::string w = shown("dispX"), h = shown("dispY"), b = shown("dispCols");
    m_log.LogLine("Working Fullscreen " + w + "x" + h + "x" + b);
    for (const std::string& line : m_controls.Load(m_platform, std::cerr)) m_log.LogLine(line);
    if (m_platform.recorder) m_platform.recorder->Keep(m_controls.Settings().KeepReplays);

    LoadSettings(settings);
    if (m_session) m_session->SettingsLoaded(m_state.match);
    m_state.screen.MenuX = MenuXFor(m_state.match.dispX);
}

void GameProgram::StartupAfterPause() {
    if (PointerTest(ReadGameSetting(m_platform, "Main", "cursor"))) m_platform.form.HideSystemPointer();

    m_log.LogLine("Initializing DirectInput...");
    if (!InitKeyboard(m_platform.keyboard)) {
        m_log.LogLine("DirectInput initializing failed!");
        BeginWaitForExit();
        return;
    }
    m_platform.form.SetStartupControlsVisible(false);

    // The screen loop's set-up, before its first frame.
    if (m_platform.controls) {
        const ExtraSettings& extra = m_controls.Settings();
        m_platform.controls->UseDisplayOptions(extra.Windowed, extra.MaxFrameRate);
    }
    GuardedStep([&] { OpenDisplay(); });
    m_sound.Open(m_platform.sound, DataFile(m_platform, "\\kestrum\\sound"), m_controls.Settings().Volume, std::cerr);
    GuardedStep([&] { m_log.LogLine(" Loading resources..."); });
    LoadSheets();
    GuardedStep([&] { PlacePlayers(m_state.match, PlaceMode::Start, m_platform.clock.Seed()); });
    m_state.match.ShowDebug = false;
    if (m_state.screen.Running) m_phase = ProgramPhase::ScreenLoop;
    else Finish(true);
}

void GameProgram::LoadSettings(const SettingsFile& settings) {
    MatchState& match = m_state.match;
    const auto number = [&](const char* section, const char* key) {
        return StartupNumber(settings.Find(section, key));
    };
    match.dispX = number("Screen", "dispX");
    match.dispY = number("Screen", "dispY");
    // Each value is stored as soon as it is read, so a read that fails keeps the ones before it.
    match.Bouncing = BouncingAsUsed(number("Game", "Bouncing"));
    match.TimeLimit = number("Game", "TimeLimit");
    match.ElapsedSeconds = 0;
    match.FragLimit = FragLimitAsUsed(number("Game", "FragLimit"));
    match.SpeedLimit = SpeedLimitAsUsed(number("Game", "SpeedLimit"));
}

void GameProgram::OpenDisplay() {
    int32_t mode[3] = {};
    const char* const keys[] = {"dispX", "dispY", "dispCols"};
    for (size_t i = 0; i < std::size(keys); ++i) {
        const SettingValue value = ReadGameSetting(m_platform, "Screen", keys[i]);
        // No display follows; without a word, the Exit button and a pointer the player would be left with
        // an empty form that only a blind Escape ends.
        if (const std::optional<std::string> fault = DisplayValueFault(keys[i], value)) {
            m_log.LogLine(*fault);
            std::cerr << "zarvo: " << *fault << "\n";
            m_platform.form.SetStartupControlsVisible(true);
            m_platform.form.ShowSystemPointer();
            return;
        }
        mode[i] = DisplayInteger(value);
    }
    int32_t width = mode[0], height = mode[1];
    const int32_t depth = mode[2];
    // In a session the field is the host's; the screen and its depth stay this machine's own.
    if (m_session) m_session->Field(width, height);
    try {
        m_platform.display.CreateDDS(width, height, depth);
    } catch (const GameError& e) {
        const std::string line = ErrorText(e) + " in function CreateDDS.";
        m_log.LogLine("");
        m_log.LogLine(line);
        // A Debug.txt that cannot be written is logged on the screen; the way out to Exit is still shown.
        try {
            LogToFile(LogFolder(m_platform), TimeDateText(m_platform.clock.LocalNow()) + " - " + line);
        } catch (const GameError& fileError) {
            m_log.LogLine(ErrorText(fileError));
        }
        m_platform.display.CloseDisplay();
        m_platform.form.SetStartupControlsVisible(true);
        m_platform.form.ShowSystemPointer();
    }
}

void GameProgram::LoadSheets() {
    for (size_t i = 0; i < std::size(SpriteFiles); ++i)
        GuardedStep([&] { m_platform.display.LoadSurface(SpriteSheets[i], DataFile(m_platform, SpriteFiles[i]), 0); });
}

void GameProgram::Frame() {
    ProcessPendingEvents();
    if (m_endRequested) {
        Finish(false);
        return;
    }
    SessionHooks* session = m_session;
    if (session) {
        const bool ranTicks = session->RunsTicks();
        session->Frame(m_state, *this);
        if (ranTicks && !session->RunsTicks()) SessionStoppedTicks();
    }
    GuardedDisplay display(m_platform.display);
    DrawContext draw{m_platform.display, m_state.match, m_state.screen, m_platform.clock, m_platform.decimalSeparator};
    display.ClearBackBuffer();
    DrawScreen(draw);
    if (session) session->DrawOver(draw);
    if (m_state.match.GameState != GameScreen::StatePlaying) GuardedStep([&] { DrawCursor(draw, 0, 0, 30); });
    const std::string suffix = session ? session->FrameRateSuffix() : std::string();
    GuardedStep([&] { DrawFrameRate(draw, 10, 10, suffix); });
    DrawPadNotice(display);
    display.Flip();
    if (!m_state.screen.Running) Finish(true);
}

void GameProgram::TellSessionTheEnd() {
    if (!m_session || m_sessionTold) return;
    m_sessionTold = true;
    const bool ranTicks = m_session->RunsTicks();
    m_session->ProgramEnds(m_state);
    if (ranTicks && !m_session->RunsTicks()) SessionStoppedTicks();
}

// A session closes its match as it ends.
void GameProgram::SessionStoppedTicks() {
    if (m_platform.recorder) m_platform.recorder->Closed(m_state, MatchEnd::SessionEnded);
}

// Every way the program ends comes here: the session hears of it before the window goes.
void GameProgram::Finish(bool unloadWindow) {
    TellSessionTheEnd();
    if (m_platform.recorder) m_platform.recorder->ProgramEnds(m_state);
    if (unloadWindow) m_platform.form.Unload();
    m_phase = ProgramPhase::Ended;
}

void GameProgram::Abandon() {
    TellSessionTheEnd();
    if (m_platform.recorder) m_platform.recorder->ProgramEnds(m_state);
}

}  // namespace zarvo
