// Pads on SDL's virtual joysticks under the dummy driver: hot-plug by instance id, buttons and the stick as
// the program's pad events, the light and the rumble, the user's mappings; and the window chords.
#include "core/first_window.h"
#include "fonts.h"
#include "game_window.h"
#include "sdl_controls.h"
#include "sdl_display.h"
#include "sdl_events.h"
#include "sdl_test_support.h"
#include "startup_window.h"

#include "common/controls_rules.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <vector>

namespace zarvo::sdl {
namespace {

using Kind = InputEvent::Kind;

// What SDL passed on to the virtual pad's light and motors.
struct PadOutputs {
    // One entry per call, in order, so tests can check how many calls came as well as what they
    // carried.
    std::vector<std::array<int, 3>> lights;
    std::vector<std::array<int, 2>> rumbles;
};

// SDL hands back the userdata given in AttachPad, and 0 reports success. The duration is not
// passed in: SDL keeps the time itself and calls again with zeros to stop the motors.
int SDLCALL RecordRumble(void* userdata, Uint16 low, Uint16 high) {
    static_cast<PadOutputs*>(userdata)->rumbles.push_back({low, high});
    return 0;
}

int SDLCALL RecordLight(void* userdata, Uint8 r, Uint8 g, Uint8 b) {
    static_cast<PadOutputs*>(userdata)->lights.push_back({r, g, b});
    return 0;
}

// Members are built in the order declared and destroyed in reverse, and the later ones hold on to
// the earlier, so the order matters. The pads are not started here: a test does that through
// StartPads or controls.Start, after writing any mapping file into the settings folder, because
// the file is read at the start.
class PadsTest : public ::testing::Test {
protected:
    // Outlives SDL: closing a pad stops its motors through the recorder.
    PadOutputs outputs;
    test::DummyVideo video;
    test::TempFolder settings;
    FontSet fonts{FindGameFace()};
    GameWindow window{RendererChoice::Software};
    StartupWindow form{window, fonts};
    SdlDisplay display{window, fonts, FlipPacing::None};
    SdlControls controls{display};
    SdlEvents events{window, form};

    void SetUp() override {
        events.SetControls(&controls);
        form.Show();
    }

    void StartPads() {
        controls.Start(settings.Path());
        ASSERT_TRUE(controls.Started()) << SDL_GetError();
        // Throws away what showing the form and starting the pads put in the queue, so the event
        // counts that follow begin from nothing.
        Take();
    }

    std::vector<InputEvent> Take() {
        std::vector<InputEvent> out;
        events.TakePending(out);
        return out;
    }

    // A game controller with every button and axis SDL knows, its light and motors recorded; its device index.
    int AttachPad() {
        SDL_VirtualJoystickDesc desc{};
        // SDL uses the version to recognise the layout of this struct and refuses one it does not
        // know.
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // With as many axes and buttons as the controller enums have, joystick button n is
        // controller button n. That is what lets the tests press SDL_CONTROLLER_BUTTON_START by
        // its enum value.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Zarvo virtual pad";
        desc.userdata = &outputs;
        desc.Rumble = RecordRumble;
        desc.SetLED = RecordLight;
        // Negative on failure. The index is a place in SDL's current device list and may shift as
        // devices come and go; events carry the instance id instead.
        return SDL_JoystickAttachVirtualEx(&desc);
    }

    // Pending pad events only.
    std::vector<InputEvent> TakePadEvents() {
        // Empties the whole queue: key and window events taken along the way are dropped and
        // cannot be read afterwards.
        std::vector<InputEvent> pads;
        for (const InputEvent& e : Take())
            if (e.kind == Kind::PadAdded || e.kind == Kind::PadRemoved || e.kind == Kind::PadButtonMoved ||
                e.kind == Kind::PadAxisMoved)
                pads.push_back(e);
        return pads;
    }
};

TEST_F(PadsTest, APadPluggedInIsKnownByItsInstanceIdUntilItIsUnplugged) {
    StartPads();
    const int index = AttachPad();
    ASSERT_GE(index, 0) << SDL_GetError();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    auto added = TakePadEvents();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].kind, Kind::PadAdded);
    EXPECT_EQ(added[0].pad, id);
    EXPECT_EQ(controls.OpenPads(), 1u);

    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
    ASSERT_NE(joystick, nullptr);
    // The virtual setters just store the new state; SDL_JoystickUpdate below turns the stored
    // changes into events.
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_GUIDE, 1);  // not one of the game's
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -20000);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 20000);  // nor this
    SDL_JoystickUpdate();
    auto moved = TakePadEvents();
    bool start = false, left = false, stick = false;
    // Looks for the events without relying on their order. Of the five changes made above, three
    // may arrive: Start, the left direction and the left stick.
    for (const InputEvent& e : moved) {
        EXPECT_EQ(e.pad, id);
        if (e.kind == Kind::PadButtonMoved && e.padButton == PadButton::Start && e.down) start = true;
        if (e.kind == Kind::PadButtonMoved && e.padButton == PadButton::DpadLeft && e.down) left = true;
        if (e.kind == Kind::PadAxisMoved) {
            EXPECT_EQ(e.padAxis, PadAxis::LeftY);
            stick = e.axisValue == -20000;
        }
    }
    EXPECT_TRUE(start);
    EXPECT_TRUE(left);
    EXPECT_TRUE(stick);
    EXPECT_EQ(moved.size(), 3u) << "the guide button and the right stick are not the game's";

    // Only Start is let go. The direction button and the stick stay as they were, so the pad is
    // still held when it is detached further down.
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 0);
    SDL_JoystickUpdate();
    auto released = TakePadEvents();
    ASSERT_EQ(released.size(), 1u);
    EXPECT_FALSE(released[0].down);

    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    // SDL lets go of what the pad held first, then removes it.
    auto removed = TakePadEvents();
    ASSERT_FALSE(removed.empty());
    // The releases come ahead of the removal and their number is not fixed here, so the test looks
    // at the last event and not at the count.
    EXPECT_EQ(removed.back().kind, Kind::PadRemoved);
    EXPECT_EQ(removed.back().pad, id);
    EXPECT_EQ(controls.OpenPads(), 0u);
}

TEST_F(PadsTest, TheLightAndTheRumbleReachThePadAndOnlyThatPad) {
    StartPads();
    const int first = AttachPad();
    ASSERT_GE(first, 0);
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(first);
    // Takes the announcement first, so that the calls below address a pad the program has already
    // met.
    ASSERT_EQ(TakePadEvents().size(), 1u);
    controls.SetPadLight({id, 0, 0, 220});
    controls.RumblePad({id, 0x8000, 0x8000, 150});
    controls.SetPadLight({id + 100, 1, 2, 3});  // no such pad: nothing happens
    controls.RumblePad({id + 100, 1, 1, 1});
    ASSERT_EQ(outputs.lights.size(), 1u);
    EXPECT_EQ(outputs.lights[0], (std::array<int, 3>{0, 0, 220}));
    // At least one, not exactly one: SDL may call the recorder again to stop the motors.
    ASSERT_GE(outputs.rumbles.size(), 1u);
    EXPECT_EQ(outputs.rumbles[0], (std::array<int, 2>{0x8000, 0x8000}));
}

TEST_F(PadsTest, MappingsFromTheSettingsFolderAreLoadedAsTheSubsystemStarts) {
    const char* guid = "03000000de2800000000000099990000";
    // Written before StartPads, since the mappings are read as the subsystem starts. No pad with
    // this GUID is attached; the test asks SDL's mapping table directly.
    std::ofstream(settings.Path() / "gamecontrollerdb.txt")
        << guid << ",Zarvo Mapped Pad,a:b0,b:b1,back:b6,start:b7,leftx:a0,lefty:a1,platform:Linux,\n";
    StartPads();
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid));
    ASSERT_NE(mapping, nullptr);
    EXPECT_NE(std::string(mapping).find("Zarvo Mapped Pad"), std::string::npos);
    // SDL allocates the string for the caller, who has to free it.
    SDL_free(mapping);
}

// What starting the pads says on standard error, with `variable` as SDL_GAMECONTROLLERCONFIG when given.
class PadMappingNotesTest : public PadsTest {
protected:
    std::filesystem::path File() const { return settings.Path() / "gamecontrollerdb.txt"; }
    std::string StartAndTakeNotes(const char* variable = nullptr) {
        // Has to be in the environment before Start runs, and is removed afterwards so that later
        // tests in this process do not inherit it.
        if (variable) setenv("SDL_GAMECONTROLLERCONFIG", variable, 1);
        ::testing::internal::CaptureStderr();
        controls.Start(settings.Path());
        std::string notes = ::testing::internal::GetCapturedStderr();
        unsetenv("SDL_GAMECONTROLLERCONFIG");
        // Not an ASSERT, because gtest's fatal assertions return without a value and this function
        // returns a string.
        EXPECT_TRUE(controls.Started()) << SDL_GetError();
        return notes;
    }
    static bool Mapped(const char* guid) {
        char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid));
        SDL_free(mapping);
        return mapping != nullptr;
    }
};

constexpr const char* GoodGuid = "03000000de2800000000000099990000";
// Must begin with the same digits as GoodGuid, or the checks with Mapped(GoodGuid) would ask about
// a mapping this line does not supply.
constexpr const char* GoodLine = "03000000de2800000000000099990000,Zarvo Mapped Pad,a:b0,b:b1,platform:Linux,";

TEST_F(PadMappingNotesTest, LinesSdlRefusesAreNamedOnOneLineAndTheRestStillLoads) {
    std::ofstream(File()) << "# pads of this machine\n"
                          << GoodLine << "\n"
                          << "03000000de2800000000000099990001,Other System Pad,a:b0,platform:Windows,\n"
                          << "garbage platform:Linux,\n"
                          << "\n"
                          << "03000000de2800000000000099990002,Pad Without Platform,a:b0,\n";
    EXPECT_EQ(StartAndTakeNotes(), "zarvo: pad mappings: " + File().string() +
                                       ": not taken: line 4 \"garbage platform:Linux,\", line 6 "
                                       "\"03000000de2800000000000099990002,Pad Without Platform,a:b0,\"\n");
    EXPECT_TRUE(Mapped(GoodGuid));
}

TEST_F(PadMappingNotesTest, TheVariablesRefusedLinesAreNamedAndItsMappingsStillOutrankTheFile) {
    std::ofstream(File()) << GoodLine << "\n";
    // Same GUID as the file's line but another name, so the name found afterwards shows which
    // source won. A mapping in the variable is accepted without a platform field, unlike one in
    // the file, and its lines are numbered from 1 on their own.
    const std::string variable = std::string(GoodGuid) + ",Variable Pad,a:b1,\nnot a mapping\n";
    EXPECT_EQ(StartAndTakeNotes(variable.c_str()),
              "zarvo: pad mappings: SDL_GAMECONTROLLERCONFIG: not taken: line 2 \"not a mapping\"\n");
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(GoodGuid));
    ASSERT_NE(mapping, nullptr);
    EXPECT_NE(std::string(mapping).find("Variable Pad"), std::string::npos) << mapping;
    SDL_free(mapping);
}

TEST_F(PadMappingNotesTest, ManyRefusedLinesAreCountedAndLongOnesCut) {
    std::ofstream out(File());
    out << std::string(100, 'x') << " platform:Linux,\n";
    for (int i = 0; i < 6; ++i) out << "bad" << i << " platform:Linux,\n";
    // The named stream lives until the end of the test, so it has to be closed here for the text
    // to be on disk before Start reads it. The other tests write through a temporary, which closes
    // at its semicolon.
    out.close();
    const std::string notes = StartAndTakeNotes();
    // Seven lines are refused: the first five are quoted and the other two counted. A quote is cut
    // after 60 characters, so neither the remaining 40 x's nor the platform field show.
    EXPECT_EQ(notes, "zarvo: pad mappings: " + File().string() + ": not taken: line 1 \"" + std::string(60, 'x') +
                         "…\", line 2 \"bad0 platform:Linux,\", line 3 \"bad1 platform:Linux,\", line 4 \"bad2 "
                         "platform:Linux,\", line 5 \"bad3 platform:Linux,\", … and 2 more\n");
}

TEST_F(PadMappingNotesTest, AFolderInTheFilesPlaceIsNamed) {
    std::filesystem::create_directory(File());
    EXPECT_EQ(StartAndTakeNotes(), "zarvo: pad mappings: " + File().string() + ": not a file\n");
}

TEST_F(PadMappingNotesTest, ALinkToNothingIsNamed) {
    // The link itself exists while its target does not, so opening it fails and the system's own
    // reason is printed.
    std::filesystem::create_symlink(settings.Path() / "elsewhere.txt", File());
    EXPECT_EQ(StartAndTakeNotes(), "zarvo: pad mappings: " + File().string() + ": No such file or directory\n");
}

TEST_F(PadMappingNotesTest, AFileWithoutTheRightToReadItIsNamed) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    std::ofstream(File()) << GoodLine << "\n";
    // The temporary folder can still be cleared: deleting a file needs rights on its folder, not
    // on the file.
    std::filesystem::permissions(File(), std::filesystem::perms::none);
    EXPECT_EQ(StartAndTakeNotes(), "zarvo: pad mappings: " + File().string() + ": Permission denied\n");
}

TEST_F(PadMappingNotesTest, MappingsSdlTakesSayNothing) {
    std::ofstream(File()) << "# only good lines\n" << GoodLine << "\n";
    // The joined string is a temporary, but it lives until the full expression ends, so the
    // pointer stays valid throughout the call.
    EXPECT_EQ(StartAndTakeNotes((std::string(GoodGuid) + ",Variable Pad,a:b1,\n").c_str()), "");
    EXPECT_TRUE(Mapped(GoodGuid));
}

TEST_F(PadsTest, WithoutAFolderOrAFileThePadsStillStart) {
    controls.Start({});
    EXPECT_TRUE(controls.Started());
}

class WindowChordsTest : public PadsTest {
protected:
    // Puts the event straight into SDL's queue. The modifiers travel in the event alone and SDL's
    // keyboard state does not change, so code under test has to read keysym.mod to see Alt.
    void PushKey(SDL_Scancode key, Uint16 mod, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = key;
        e.key.keysym.sym = SDL_GetKeyFromScancode(key);
        e.key.keysym.mod = mod;
        e.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&e);
    }
    // Asks SDL itself, as a check on what GameWindow reports through Windowed. The desktop kind of
    // full screen contains this bit too, so both kinds count.
    bool FullScreen() const { return (SDL_GetWindowFlags(window.Sdl()) & SDL_WINDOW_FULLSCREEN) != 0; }
};

TEST_F(WindowChordsTest, AltEnterAndF11SwitchTheFieldAndTheMenuNeverSeesThem) {
    display.UseOptions(true, 0);
    display.CreateDDS(400, 300, 32);
    EXPECT_FALSE(FullScreen());
    EXPECT_TRUE(window.Windowed());
    SDL_Rect desktop{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &desktop), 0);
    // Computed from the desktop the driver reports, so the test does not depend on the size of the
    // dummy screen.
    const WindowSize expected = FirstWindowSize(400, 300, desktop.w, desktop.h);
    int w = 0, h = 0;
    SDL_GetWindowSize(window.Sdl(), &w, &h);
    EXPECT_EQ(w, expected.Width);
    EXPECT_EQ(h, expected.Height);
    // Clears the events from creating the window, so that they do not mix with those of the
    // chords.
    Take();

    PushKey(SDL_SCANCODE_F11, KMOD_NONE);
    for (const InputEvent& e : Take()) EXPECT_NE(e.kind, Kind::KeyDown) << e.keyCode;
    EXPECT_TRUE(FullScreen());
    EXPECT_FALSE(window.Windowed());
    PushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
    // If the repeat counted as a second press, the window would be back in full screen and the
    // Windowed check below would fail.
    PushKey(SDL_SCANCODE_RETURN, KMOD_LALT, true);  // held: one switch
    for (const InputEvent& e : Take()) EXPECT_NE(e.kind, Kind::KeyDown) << e.keyCode;
    EXPECT_TRUE(window.Windowed());
    // Enter alone is an ordinary key for the menu.
    PushKey(SDL_SCANCODE_RETURN, KMOD_NONE);
    const auto plain = Take();
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].kind, Kind::KeyDown);
    EXPECT_TRUE(window.Windowed());
}

TEST_F(WindowChordsTest, InAWindowThePointerStaysOnTheFieldsEdges) {
    display.UseOptions(true, 0);
    display.CreateDDS(400, 300, 32);
    // Unlike ScreenToField, this clamps to the field's pixels: for 400x300 the results stay within
    // 0 to 399 and 0 to 299.
    const FieldPoint outside = window.ToGamePixels(-50, 100000);
    EXPECT_EQ(outside.x, 0);
    EXPECT_EQ(outside.y, 299);
    const FieldPoint beyond = window.ToGamePixels(100000, -3);
    EXPECT_EQ(beyond.x, 399);
    EXPECT_EQ(beyond.y, 0);
    display.CloseDisplay();
    EXPECT_FALSE(window.Windowed()) << "the start-up form is no window of the field";
}

TEST_F(WindowChordsTest, ACapBelowTheRefreshSlowsTheFlips) {
    // A second display on the same window, because the fixture's own one has FlipPacing::None and
    // would not wait.
    SdlDisplay paced{window, fonts, FlipPacing::Refresh};
    paced.UseOptions(false, LowestFrameRateCap);
    paced.CreateDDS(64, 48, 32);
    const auto start = std::chrono::steady_clock::now();
    // Nine flips have eight gaps between them: 8 x 25 ms is 200 ms, and the check below allows 5
    // ms less. There is no upper limit, since a busy machine may take longer.
    for (int i = 0; i < 9; ++i) paced.Flip();
    // Eight intervals of 1/40 s at least after the first flip; sleeping is never shorter.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(195));
    paced.CloseDisplay();
}

}  // namespace
}  // namespace zarvo::sdl
