// The program as its drivers step it: the phases in order, what one step runs, and how an end ends a pass.
#include "core/game_program.h"
#include "core/movement.h"
#include "core/screens.h"
#include "sim/recording_display.h"

#include "game_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <string>

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Drives GameProgram one Step at a time on a virtual clock, with queued input, a recording display
// and a keyboard set by hand, so each test decides what a step finds waiting. The form only counts
// how often it is unloaded. Tests go through the start-up phases, put the match into a state with
// Override or real input, step once or more, and then look at the phase, the match, the timers and
// the last frame. Two tests call InitKeyboard and MoveTick directly, and the last ones watch pad
// input and the session hooks.
class CountingForm final : public StartupForm {
public:
    void ShowLog(const std::string&) override {}
    void SetStartupControlsVisible(bool) override {}
    void HideSystemPointer() override {}
    void ShowSystemPointer() override {}
    void Unload() override { ++unloads; }
    int unloads = 0;
};

// Members are built in the order written: the configuration must be on disk and the clock, queue,
// form, display and keyboard must exist before platform is put together from them.
class Stepping : public ::testing::Test {
protected:
    test::TempFolder temp{"stepping"};
    fs::path folder = WithConfig(temp.Path());
    VirtualClock clock;
    QueuedEvents events;
    CountingForm form;
    sim::RecordingDisplay display;
    HeldKeys keyboard;
    Platform platform{clock, events, form, display, keyboard, folder, '.'};

    static fs::path WithConfig(const fs::path& folder) {
        fs::create_directories(folder / "kestrum");
        std::ofstream(folder / "kestrum" / "config.cfg", std::ios::binary)
            << "[Screen]\r\ndispX = 800\r\ndispY = 600\r\ndispCols = 32\r\n"
               "[Game]\r\nBouncing = 1\r\nTimeLimit = 0\r\nFragLimit = 0\r\nSpeedLimit = 100\r\n"
               "[Main]\r\ncursor = FALSE\r\n";
        return folder;
    }

    // Also stops when the program ends, so a failed start cannot loop for good. The ASSERT leaves
    // only this helper; the calling test goes on after a failure.
    static void StepToScreenLoop(GameProgram& program) {
        while (program.Phase() != ProgramPhase::ScreenLoop && !program.Ended()) program.Step();
        ASSERT_EQ(program.Phase(), ProgramPhase::ScreenLoop);
    }
    void Push(InputEvent::Kind kind, float x = 0, float y = 0, int16_t keyCode = 0) {
        InputEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.keyCode = keyCode;
        events.Push(e);
    }
};

TEST_F(Stepping, StartUpRunsItsPhasesInOrderWithOnePausePassPerStep) {
    GameProgram program(platform);
    EXPECT_EQ(program.Phase(), ProgramPhase::Starting);
    program.Step();
    EXPECT_EQ(program.Phase(), ProgramPhase::Pause);
    EXPECT_EQ(program.Match().dispX, 800) << "the settings are read before the pause";
    // One pass short of the full pause, so the phase must not have changed yet. The step after the
    // checks is the last pass and moves on to Launching.
    for (int pass = 1; pass < GameProgram::PausePasses; ++pass) program.Step();
    EXPECT_EQ(program.Phase(), ProgramPhase::Pause);
    EXPECT_EQ(program.PausePassesDone(), GameProgram::PausePasses - 1);
    program.Step();
    EXPECT_EQ(program.Phase(), ProgramPhase::Launching);
    EXPECT_FALSE(display.IsOpen());
    program.Step();
    EXPECT_EQ(program.Phase(), ProgramPhase::ScreenLoop);
    EXPECT_TRUE(display.IsOpen());
    // Launching opens the display but draws nothing. The first frame belongs to the first step of
    // the screen loop.
    EXPECT_TRUE(display.LastFrame().empty()) << "no frame has run yet";
    program.Step();
    EXPECT_FALSE(display.LastFrame().empty()) << "one step, one frame";
    EXPECT_FALSE(program.Ended());
    EXPECT_EQ(program.ExitStatus(), 0);
}

// The Exit button ends the pass where it stands: the events after it, the due timers and the drawing never run.
TEST_F(Stepping, ExitEndsThePassAtOnce) {
    GameProgram program(platform);
    StepToScreenLoop(program);
    program.Override([](ProgramState& s) { s.match.GameState = GameScreen::StatePlaying; });
    // Draws one frame in the playing state, so the frame compared later can differ only if the
    // pass with Exit drew something.
    program.Step();
    program.Override([](ProgramState& s) { s.timers.tmrTimeLimit.SetEnabled(true); });
    const auto framesBefore = display.LastFrame();
    // Makes the match clock due in the same pass as the queued events, to show that Exit also
    // keeps timers from running.
    clock.Advance(1000);
    Push(InputEvent::Kind::ExitClick);
    Push(InputEvent::Kind::MouseMove, 40, 50);
    program.Step();
    EXPECT_TRUE(program.Ended());
    EXPECT_EQ(program.Screen().MouseX, 0) << "the event after Exit did not run";
    EXPECT_EQ(program.Match().ElapsedSeconds, 0) << "the due match clock did not run";
    EXPECT_EQ(display.LastFrame(), framesBefore) << "nothing of that frame was drawn";
    // Exit ends the program without unloading the form, unlike the ways out of the menu.
    EXPECT_EQ(form.unloads, 0);
    program.Step();  // an ended program stays ended
    EXPECT_TRUE(program.Ended());
}

TEST_F(Stepping, TheWaysOutOfTheMenu) {
    struct Case {
        const char* name;
        InputEvent::Kind kind;
        bool frameDrawn;
    } cases[] = {{"fifth button", InputEvent::Kind::MouseDown, false}, {"Escape", InputEvent::Kind::KeyDown, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The form is shared by both rounds, so its count starts again for each.
        form.unloads = 0;
        GameProgram program(platform);
        StepToScreenLoop(program);
        program.Step();
        // Read after a step of the screen loop. Buttons are numbered from 1, and the 5 pixels
        // added below put the pointer inside the button.
        const int16_t x = program.Screen().MenuX, y = ButtonTop(program.Match().dispY, 5);
        Push(InputEvent::Kind::MouseMove, x + 5, y + 5);
        program.Step();
        const auto before = display.LastFrame();
        // The pointer moves first, so a frame drawn after it differs from the one before.
        Push(InputEvent::Kind::MouseMove, x + 6, y + 6);
        // The press carries position 0, 0 and still hits the fifth button, so what counts is the
        // place of the last pointer move. The key code matters only for the Escape round.
        Push(c.kind, 0, 0, KeyEscape);
        program.Step();
        EXPECT_TRUE(program.Ended());
        EXPECT_EQ(form.unloads, 1);
        EXPECT_EQ(display.LastFrame() != before, c.frameDrawn) << "Escape lets its frame finish";
    }
}

TEST_F(Stepping, TheFirstButtonStartsTheMatchAndItsTimers) {
    GameProgram program(platform);
    StepToScreenLoop(program);
    // Exactly the button's left and top edge, which already counts as on the button.
    Push(InputEvent::Kind::MouseMove, program.Screen().MenuX, ButtonTop(program.Match().dispY, 1));
    Push(InputEvent::Kind::MouseDown);
    program.Step();
    EXPECT_EQ(program.Match().GameState, GameScreen::StatePlaying);
    EXPECT_TRUE(program.Timers().tmrMove.Enabled());
    EXPECT_TRUE(program.Timers().tmrTimeLimit.Enabled());
}

// Escape closes the match in the keyboard step; the rest of the tick still runs and may fail, and the
// program switches both timers off either way.
TEST_F(Stepping, EscapeStopsTheTimersAlsoWhenTheTickFails) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the tick fails after Escape" : "the tick ends normally");
        GameProgram program(platform);
        StepToScreenLoop(program);
        program.Override([&](ProgramState& s) {
            s.match.GameState = GameScreen::StatePlaying;
            s.timers.tmrMove.SetEnabled(true);
            s.timers.tmrTimeLimit.SetEnabled(true);
            // Leading 2 to 0 decides the result, so Escape closes the match as a win for player 1
            // in both rounds.
            s.match.Players[1].Score = 2;
            // Centres this far apart make the contact test overflow.
            if (fails) s.match.Players[2].X = 1e6;
        });
        keyboard.held[Scan::Escape] = 0x80;
        clock.Advance(30);
        program.Step();
        EXPECT_EQ(program.Match().GameState, GameScreen::StateMenu);
        EXPECT_EQ(program.Match().MatchResult, MatchOutcome::Player1Won);
        EXPECT_FALSE(program.Timers().tmrMove.Enabled());
        EXPECT_FALSE(program.Timers().tmrTimeLimit.Enabled());
        // The keyboard outlives the program of this round; Escape left held would carry over into
        // the next.
        keyboard.held = {};
    }
}

// A key state that cannot be read ends the tick before its first rule: Escape held then is not seen.
TEST_F(Stepping, AnUnreadableKeyboardEndsTheTickBeforeEscape) {
    GameProgram program(platform);
    StepToScreenLoop(program);
    program.Override([&](ProgramState& s) {
        s.match.GameState = GameScreen::StatePlaying;
        s.timers.tmrMove.SetEnabled(true);
    });
    keyboard.held[Scan::Escape] = 0x80;
    keyboard.readFails = true;
    clock.Advance(30);
    program.Step();
    // The match and its move timer are untouched, so a later tick can still run and see the key
    // once reading works again.
    EXPECT_EQ(program.Match().GameState, GameScreen::StatePlaying);
    EXPECT_TRUE(program.Timers().tmrMove.Enabled());
    keyboard.readFails = false;
    clock.Advance(30);
    program.Step();
    EXPECT_EQ(program.Match().GameState, GameScreen::StateMenu);
    EXPECT_FALSE(program.Timers().tmrMove.Enabled());
}

TEST(InitKeyboard, OnlyADeviceThatCannotBeMadeFails) {
    HeldKeys device;
    device.setupStepsFail = true;
    // Failing set-up steps after creation still count as success. Only createSucceeds = false
    // makes the result false.
    EXPECT_TRUE(InitKeyboard(device)) << "the later steps fail unnoticed";
    device.createSucceeds = false;
    EXPECT_FALSE(InitKeyboard(device));
}

TEST(MoveTick, SaysWhatItSawUpToAnError) {
    MatchState m;
    m.dispX = 800;
    m.dispY = 600;
    m.SpeedLimit = 10;
    m.FragLimit = -1;
    m.Players[1] = {100, 100, 0, 0, true, 0};
    m.Players[2] = {1e6, 100, 0, 0, true, 0};
    KeyState keys{};
    keys[Scan::Escape] = 0x80;
    // The error comes back inside the result instead of being thrown, so what was seen before it
    // is kept: Escape and the closed match are both reported although the contact test then
    // overflowed.
    const TickResult r = MoveTick(m, keys, 1);
    EXPECT_TRUE(r.escapeSeen);
    EXPECT_TRUE(r.matchClosed);
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->Number(), Err::Overflow);

    keys = {};
    // Back within reach of the contact test, so the second tick has neither Escape nor an error to
    // report.
    m.Players[2].X = 400;
    const TickResult quiet = MoveTick(m, keys, 1);
    EXPECT_FALSE(quiet.escapeSeen);
    EXPECT_FALSE(quiet.matchClosed);
    EXPECT_FALSE(quiet.error.has_value());
}

}  // namespace
}  // namespace zarvo

namespace zarvo {
namespace {

// A pad known during the start-up pause keeps its slot, but its Start and Back act only once the screen
// loop runs: a press in the pause neither starts a match nor holds Tab later.
TEST_F(Stepping, PadStartAndBackDoNothingBeforeTheScreenLoop) {
    GameProgram program(platform);
    program.Step();
    ASSERT_EQ(program.Phase(), ProgramPhase::Pause);
    InputEvent pad;
    pad.kind = InputEvent::Kind::PadAdded;
    pad.pad = 5;
    events.Push(pad);
    // The same event object is reused, so the pad number 5 set above stays in it.
    pad.kind = InputEvent::Kind::PadButtonMoved;
    pad.padButton = PadButton::Start;
    pad.down = true;
    events.Push(pad);
    program.Step();
    // The first pad goes to player 2, the default of FirstPadPlays. Start was pressed in the same
    // pass, yet the match stays in the menu.
    EXPECT_EQ(program.ControlsInUse().Pads().PlayerOf(5), 2);
    EXPECT_EQ(program.Match().GameState, GameScreen::StateMenu);
    EXPECT_FALSE(program.Timers().tmrMove.Enabled());

    StepToScreenLoop(program);
    // Still held from the pause: no new press.
    events.Push(pad);
    program.Step();
    EXPECT_EQ(program.Match().GameState, GameScreen::StateMenu);
    // Release and press are queued together and run in one pass. The events are taken one by one,
    // so the short release is enough to make the second press a new one.
    pad.down = false;
    events.Push(pad);
    pad.down = true;
    events.Push(pad);
    program.Step();
    EXPECT_EQ(program.Match().GameState, GameScreen::StatePlaying);
    EXPECT_TRUE(program.Timers().tmrMove.Enabled());
}

// A session that only counts how often the program tells it of its end, and whether the window had gone.
class EndCounting final : public SessionHooks {
public:
    explicit EndCounting(const CountingForm& form) : m_form(form) {}
    bool RunsTicks() const override { return false; }
    void SettingsLoaded(MatchState&) override {}
    bool Field(int32_t&, int32_t&) const override { return false; }
    bool TakeAction(const MenuAction&, ProgramState&) override { return false; }
    bool TakeClose(ProgramState&) override { return false; }
    void Frame(ProgramState&, LocalControls&) override {}
    std::string FrameRateSuffix() const override { return {}; }
    void DrawOver(DrawContext&) override {}
    void ProgramEnds(ProgramState&) override {
        ++ends;
        // Copies the form's count at the moment of the call, which shows whether the window had
        // already gone by then.
        unloadsBefore = m_form.unloads;
    }
    int ends = 0;
    // Starts at -1, so a session that was not told cannot pass the check for 0.
    int unloadsBefore = -1;

private:
    // Only a reference, so the form must outlive the session; the fixture's form does.
    const CountingForm& m_form;
};

TEST_F(Stepping, EveryWayTheProgramEndsTellsTheSessionOnceBeforeTheWindowGoes) {
    const auto exitClick = [this](GameProgram&) { Push(InputEvent::Kind::ExitClick); };
    // Needs the program to find the button, so it fits only cases that have reached the screen
    // loop.
    const auto fifthButton = [this](GameProgram& program) {
        Push(InputEvent::Kind::MouseMove, program.Screen().MenuX + 5, ButtonTop(program.Match().dispY, 5) + 5);
        Push(InputEvent::Kind::MouseDown);
    };
    const auto escape = [this](GameProgram&) { Push(InputEvent::Kind::KeyDown, 0, 0, KeyEscape); };
    struct Case {
        const char* name;
        std::function<void(GameProgram&)> end;
        bool inTheLoop;  // else in the start-up pause
    } cases[] = {
        {"Exit, or the window closed, or a signal: SDL's quit", exitClick, true},
        {"Exit in the start-up pause", exitClick, false},
        {"the fifth button", fifthButton, true},
        {"Escape on the menu", escape, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.unloads = 0;
        EndCounting session(form);
        {
            GameProgram program(platform, &session);
            if (c.inTheLoop) StepToScreenLoop(program);
            else program.Step();
            // One ordinary step before the end is asked for: a frame on the menu, or another pass
            // of the pause.
            program.Step();
            c.end(program);
            // Bounded, so a program that does not end fails the next check instead of hanging the
            // test.
            for (int i = 0; i < 5 && !program.Ended(); ++i) program.Step();
            ASSERT_TRUE(program.Ended());
            program.Abandon();  // a driver that stops afterwards does not tell it again
        }
        // Checked after the program's block has closed, so a second call from Abandon or from its
        // destruction would be counted as well.
        EXPECT_EQ(session.ends, 1);
        EXPECT_EQ(session.unloadsBefore, 0) << "the other side hears of it before the window goes";
    }
    // A driver that stops stepping early (a script that ran out) tells it too.
    EndCounting session(form);
    // Declared after the session it points to, so it is destroyed first and the session is still
    // there until then.
    GameProgram program(platform, &session);
    StepToScreenLoop(program);
    program.Abandon();
    EXPECT_EQ(session.ends, 1);
}

}  // namespace
}  // namespace zarvo
