// SDL events as the game window delivers them: key codes with repeats, the Exit button, the pointer in
// field pixels once the display holds the screen, and quitting.
#include "fonts.h"
#include "game_window.h"
#include "sdl_display.h"
#include "sdl_events.h"
#include "sdl_test_support.h"
#include "startup_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zarvo::sdl {
namespace {

using Kind = InputEvent::Kind;

// Pushes made-up SDL events onto SDL's own queue and checks the InputEvents that SdlEvents turns
// them into, given what the form and the display show at that moment. The fixture shows the form
// and empties the queue first, so the counts in a test cover only its own events. Some tests open
// a display over the same window, which changes how pointer positions are read until it is closed.
// The last ones look at the form's controls and the window's pixels directly.
class EventsTest : public ::testing::Test {
protected:
    // Members are built from top to bottom and destroyed in reverse: window, form and events each
    // need what stands above them, so the order must stay.
    test::DummyVideo video;
    FontSet fonts{FindGameFace()};
    GameWindow window{RendererChoice::Software};
    StartupWindow form{window, fonts};
    SdlEvents events{window, form};

    void SetUp() override {
        form.Show();
        Drain();
    }

    // Only the results are thrown away; the events are still handled. The pointer and exposure
    // tests rely on that effect.
    void Drain() {
        std::vector<InputEvent> ignored;
        events.TakePending(ignored);
    }

    std::vector<InputEvent> Take() {
        std::vector<InputEvent> out;
        events.TakePending(out);
        return out;
    }

    // The scancode stays zero, so the expected codes can come only from the key symbol.
    void PushKey(SDL_Keycode key, bool repeat) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.repeat = repeat ? 1 : 0;
        // SDL copies the event into its queue, so the local may go out of scope.
        SDL_PushEvent(&e);
    }
    void PushMotion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    void PushButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
        SDL_PushEvent(&e);
    }
};

TEST_F(EventsTest, KeyDownCarriesTheVirtualKeyCodeAndEveryRepeat) {
    PushKey(SDLK_ESCAPE, false);
    PushKey(SDLK_ESCAPE, true);
    PushKey(SDLK_F13, false);  // no code: the window reports nothing
    PushKey(SDLK_a, false);
    const auto got = Take();
    // Four presses give three events. ASSERT stops the test here, before a short list is indexed.
    ASSERT_EQ(got.size(), 3u);
    for (const InputEvent& e : got) EXPECT_EQ(e.kind, Kind::KeyDown);
    EXPECT_EQ(got[0].keyCode, 27);
    EXPECT_EQ(got[1].keyCode, 27);
    // SDLK_a is 97, the lower-case letter; the code expected is 65, that of the capital.
    EXPECT_EQ(got[2].keyCode, 65);
}

TEST_F(EventsTest, QuitEndsTheProgramAsTheExitButtonDoes) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    const auto got = Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Kind::ExitClick);
}

TEST_F(EventsTest, ExitButtonClicksWhenPressedAndReleasedOnIt) {
    const int x = ExitButtonRect.x + 10, y = ExitButtonRect.y + 5;
    PushButton(true, x, y);
    PushButton(false, x, y);
    auto got = Take();
    // Press and release together make one click; neither also arrives as a mouse event.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Kind::ExitClick);

    PushButton(true, x, y);
    // The press landed on the button, so it isn't passed on as a MouseDown either, and the result
    // is empty.
    PushButton(false, 5, 320);  // released off the button: no click
    EXPECT_TRUE(Take().empty());
}

TEST_F(EventsTest, ControlsTakeThePointerOverThemAndTheFormGetsTheRest) {
    PushMotion(ExitButtonRect.x + 1, ExitButtonRect.y + 1);
    PushMotion(LogBoxRect.x + 50, LogBoxRect.y + 50);
    PushButton(true, LogBoxRect.x + 50, LogBoxRect.y + 50);
    PushMotion(3, 320);
    PushButton(true, 3, 320, SDL_BUTTON_RIGHT);
    const auto got = Take();
    // The first three events fall on controls and vanish; only the two at (3, 320) come through.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, Kind::MouseMove);
    EXPECT_FLOAT_EQ(got[0].x, 3);
    EXPECT_FLOAT_EQ(got[0].y, 320);
    EXPECT_EQ(got[1].kind, Kind::MouseDown);
    EXPECT_EQ(got[1].button, SDL_BUTTON_RIGHT);
}

TEST_F(EventsTest, HiddenControlsLetTheFormHaveTheirPlace) {
    form.SetStartupControlsVisible(false);
    const int x = ExitButtonRect.x + 10, y = ExitButtonRect.y + 5;
    PushMotion(x, y);
    PushButton(true, x, y);
    PushButton(false, x, y);
    const auto got = Take();
    // Three events go in and two come out: the release yields nothing.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, Kind::MouseMove);
    EXPECT_EQ(got[1].kind, Kind::MouseDown);
}

TEST_F(EventsTest, OnceTheDisplayIsOpenThePointerIsInFieldPixels) {
    SdlDisplay display(window, fonts, FlipPacing::None);
    display.CreateDDS(512, 192, 32);
    Drain();
    int w = 0, h = 0;
    // Asked only after the display is open, since opening it may resize the window.
    SDL_GetWindowSize(window.Sdl(), &w, &h);
    const Letterbox box = FitField(w, h, 512, 192);
    ASSERT_GT(box.w, 0);
    // Window pixels per field pixel. With a box 1024 wide the scale is 2, and field x 330 lies 660
    // pixels right of box.x.
    const double scale = static_cast<double>(box.w) / 512;

    // The screen pixel that holds field pixel (330, 100), and one on the bar above the field.
    const int sx = box.x + static_cast<int>(330 * scale), sy = box.y + static_cast<int>(100 * scale);
    PushMotion(sx, sy);
    PushButton(true, ExitButtonRect.x + 10, ExitButtonRect.y + 5);  // the form is covered: no Exit button
    const auto got = Take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, Kind::MouseMove);
    EXPECT_EQ(static_cast<int>(std::floor(got[0].x)), 330);
    EXPECT_EQ(static_cast<int>(std::floor(got[0].y)), 100);
    EXPECT_EQ(got[1].kind, Kind::MouseDown);

    display.CloseDisplay();
    Drain();
    PushMotion(40, 300);
    // With the display closed, positions are the window's own again: (40, 300) comes back
    // unscaled.
    const auto back = Take();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_FLOAT_EQ(back[0].x, 40);
    EXPECT_FLOAT_EQ(back[0].y, 300);
}

// With the pointer hidden by the settings, the system pointer shows on the bars, where no sprite is drawn.
TEST_F(EventsTest, AHiddenPointerShowsOverTheBarsOnly) {
    SdlDisplay display(window, fonts, FlipPacing::None);
    display.CreateDDS(512, 192, 32);
    Drain();
    int w = 0, h = 0;
    SDL_GetWindowSize(window.Sdl(), &w, &h);
    const Letterbox box = FitField(w, h, 512, 192);
    // Without a bar, box.y - 1 would lie outside the window. A field of 512x192 in a 1024x768
    // window takes 384 rows and leaves 384 for the bars.
    ASSERT_GT(box.y, 0) << "bars above and below";
    // Neighbouring points alternate between field and bar, so each step crosses an edge and both
    // directions are tried.
    const struct {
        int x, y;
        bool shown;
    } path[] = {
        {box.x + 10, box.y + 10, false},                // on the field
        {box.x + 10, box.y - 1, true},                  // the bar above
        {box.x + box.w - 1, box.y + box.h - 1, false},  // the field's last pixel
        {box.x + 10, box.y + box.h, true},              // the bar below
        {box.x + 200, box.y + 50, false},
    };
    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden by the settings" : "shown by the settings");
        if (hidden) form.HideSystemPointer();
        else form.ShowSystemPointer();
        for (const auto& p : path) {
            PushMotion(p.x, p.y);
            // The cursor changes while the motion is being handled, so the queue must be worked
            // off before the query.
            Drain();
            // Reads as (!hidden || p.shown) ? enable : disable. SDL_QUERY reports the state
            // without changing it.
            EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), !hidden || p.shown ? SDL_ENABLE : SDL_DISABLE) << p.x << "," << p.y;
        }
    }
}

TEST_F(EventsTest, TheLogShowsAndTheFormHidesItsControlsAtOnce) {
    form.ShowLog("Initializing...\r\nInitializing DirectX...\r\n\r\n");
    EXPECT_EQ(form.LogText(), "Initializing...\r\nInitializing DirectX...\r\n\r\n");
    EXPECT_TRUE(form.ControlsVisible());
    EXPECT_EQ(form.ControlAt(ExitButtonRect.x, ExitButtonRect.y), Control::ExitButton);
    form.SetStartupControlsVisible(false);
    EXPECT_EQ(form.ControlAt(ExitButtonRect.x, ExitButtonRect.y), Control::None);
    form.SetStartupControlsVisible(true);
    // The right edge is exclusive: x + w - 1 is the last column inside, x + w the first outside.
    EXPECT_EQ(form.ControlAt(LogBoxRect.x + LogBoxRect.w - 1, LogBoxRect.y), Control::LogBox);
    EXPECT_EQ(form.ControlAt(LogBoxRect.x + LogBoxRect.w, LogBoxRect.y), Control::None);
}

TEST_F(EventsTest, HidingTheControlsPresentsABlackFrameNotAnEmptyForm) {
    form.ShowLog("Initializing DirectInput...\r\n");
    const auto notBlackPixels = [&] {
        std::vector<uint32_t> argb(static_cast<size_t>(FormWidth) * FormHeight);
        const SDL_Rect all{0, 0, FormWidth, FormHeight};
        // SDL reads from the current render target; null selects the window itself.
        SDL_SetRenderTarget(window.Renderer(), nullptr);
        const int read =
            SDL_RenderReadPixels(window.Renderer(), &all, SDL_PIXELFORMAT_ARGB8888, argb.data(), FormWidth * 4);
        // A failed read could leave the buffer at its initial zeros, which would pass for a black
        // window.
        EXPECT_EQ(read, 0) << SDL_GetError();
        size_t notBlack = 0;
        // The mask drops alpha, so opaque black 0xFF000000 counts as black; each other pixel adds
        // one.
        for (const uint32_t p : argb) notBlack += (p & 0xFFFFFF) != 0;
        return notBlack;
    };
    // Proves that the reading sees the form at all; otherwise the zero counts below would mean
    // little.
    ASSERT_GT(notBlackPixels(), 0u) << "the form shows before";
    form.SetStartupControlsVisible(false);
    EXPECT_EQ(notBlackPixels(), 0u) << "pixels of the window that are not black after the controls are hidden";
    // An exposure before the field's first frame redraws the form as it stands: still black.
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    Drain();
    EXPECT_EQ(notBlackPixels(), 0u) << "pixels that are not black after an exposure";
}

}  // namespace
}  // namespace zarvo::sdl
