// Start-up, the screen loop and the wiring of window events to the rules.
#include "game_program.h"

#include "file_places.h"
#include "movement.h"
#include "numbers.h"
#include "screens.h"
#include "settings.h"

namespace zarvo {

namespace {
constexpr int PausePasses = 6001;
constexpr const char* SpriteFiles[] = {"\\kestrum\\graph\\balls.bmp", "\\kestrum\\graph\\cursor.bmp",
                                       "\\kestrum\\graph\\buttons.bmp"};
constexpr Sheet SpriteSheets[] = {Sheet::Balls, Sheet::Cursor, Sheet::Buttons};
}  // namespace

GameProgram::GameProgram(Platform& platform)
    : timers(platform.clock), m_platform(platform), m_pump(platform.events, [this](const InputEvent& e) { OnInput(e); }) {
    m_pump.AddTimer(timers.tmrMove, [this] { OnMoveTimer(); });
    m_pump.AddTimer(timers.tmrTimeLimit, [this] { ClockTick(match); });
    log.SetListener([this](const std::string& text) { m_platform.window.ShowLog(text); });
}

MenuContext GameProgram::Menu() {
    return MenuContext{match, screen, timers, [this] { m_platform.window.Unload(); }};
}

void GameProgram::OnInput(const InputEvent& e) {
    MenuContext menu = Menu();
    switch (e.kind) {
        case InputEvent::Kind::MouseMove: MouseMove(screen, e.x, e.y); break;
        case InputEvent::Kind::MouseDown: MouseDown(menu); break;
        case InputEvent::Kind::KeyDown: KeyDown(menu, e.keyCode); break;
        case InputEvent::Kind::ExitClick: throw ProgramEnded{};
    }
}

void GameProgram::OnMoveTimer() {
    TickContext tick{m_platform.keyboard, keys, timers, m_platform.clock};
    MoveTick(match, tick);
}

void GameProgram::Activate() {
    try {
        StartupSequence();
    } catch (const GameError& e) {
        m_startupError = e;
        log.LogLine("");
        log.LogLine(ErrorText(e));
        WaitForExit();
    }
}

void GameProgram::StartupSequence() {
    log.LogLine("Initializing...");
    log.LogLine("Initializing DirectX...");
    log.LogLine("");
    screen.Running = true;

    // No event can run between the reads of the log line and of the numbers, so they share one read.
    const SettingsFile settings = ReadGameSettings(m_platform, StartupSettingKeys());
    const auto shown = [&](const char* key) { return TrimBlanks(settings.Find("Screen", key).value_or("")); };
    const std::string w = shown("dispX"), h = shown("dispY"), b = shown("dispCols");
    log.LogLine("Working Fullscreen " + w + "x" + h + "x" + b);

    LoadSettings(settings);
    screen.MenuX = MenuXFor(match.dispX);

    for (int pass = 0; pass < PausePasses; ++pass) ProcessPendingEvents();

    if (PointerTest(ReadGameSetting(m_platform, "Main", "cursor"))) m_platform.window.HideSystemPointer();

    log.LogLine("Initializing DirectInput...");
    if (!InitKeyboard(m_platform.keyboard)) {
        m_keyboardFailed = true;
        log.LogLine("DirectInput initializing failed!");
        WaitForExit();
        return;
    }
    m_platform.window.SetStartupControlsVisible(false);
    Working();
}

void GameProgram::LoadSettings(const SettingsFile& settings) {
    const auto number = [&](const char* section, const char* key) { return StartupNumber(settings.Find(section, key)); };
    match.dispX = number("Screen", "dispX");
    match.dispY = number("Screen", "dispY");
    // Each value is stored as soon as it is read, so a read that fails keeps the ones before it.
    match.Bouncing = BouncingAsUsed(number("Game", "Bouncing"));
    match.TimeLimit = number("Game", "TimeLimit");
    match.ElapsedSeconds = 0;
    match.FragLimit = FragLimitAsUsed(number("Game", "FragLimit"));
    match.SpeedLimit = SpeedLimitAsUsed(number("Game", "SpeedLimit"));
}

void GameProgram::WaitForExit() {
    // Exit is the only way on from here: the player needs a pointer to reach it.
    m_platform.window.ShowSystemPointer();
    for (;;) {
        m_platform.window.Idle();
        ProcessPendingEvents();
    }
}

void GameProgram::Working() {
    GuardedStep([&] { OpenDisplay(); });
    GuardedStep([&] { log.LogLine(" Loading resources..."); });
    LoadSheets();
    GuardedStep([&] { PlacePlayers(match, 0, m_platform.clock.Seed()); });
    match.ShowDebug = false;
    while (screen.Running) Frame();
    m_platform.window.Unload();
}

void GameProgram::OpenDisplay() {
    const auto integer = [&](const char* key) { return DisplayInteger(ReadGameSetting(m_platform, "Screen", key)); };
    const int32_t width = integer("dispX"), height = integer("dispY"), depth = integer("dispCols");
    try {
        m_platform.display.CreateDDS(width, height, depth);
    } catch (const GameError& e) {
        const std::string line = ErrorText(e) + " in function CreateDDS.";
        log.LogLine("");
        log.LogLine(line);
        // A Debug.txt that cannot be written is logged on the screen; the way out to Exit is still shown.
        try {
            LogToFile(LogFolder(m_platform), TimeDateText(m_platform.clock.LocalNow()) + " - " + line);
        } catch (const GameError& fileError) {
            log.LogLine(ErrorText(fileError));
        }
        m_platform.display.CloseDisplay();
        m_platform.window.SetStartupControlsVisible(true);
        m_platform.window.ShowSystemPointer();
    }
}

void GameProgram::LoadSheets() {
    for (size_t i = 0; i < std::size(SpriteFiles); ++i)
        GuardedStep([&] {
            m_platform.display.LoadSurface(SpriteSheets[i], DataFile(m_platform, SpriteFiles[i]), 0);
        });
}

void GameProgram::Frame() {
    m_platform.window.BeginFrame();
    ProcessPendingEvents();
    Display& display = m_platform.display;
    DrawContext draw{display, match, screen, m_platform.clock, m_platform.decimalSeparator};
    GuardedStep([&] { display.ClearBackBuffer(); });
    DrawScreen(draw);
    if (match.GameState != StatePlaying) GuardedStep([&] { DrawCursor(draw, 0, 0, 30); });
    GuardedStep([&] { DrawFrameRate(draw, 10, 10); });
    GuardedStep([&] { display.Flip(); });
}

}  // namespace zarvo
