// The SDL display read back pixel by pixel, on the window surface and on the renderer: back buffer size and
// format, refused modes, keyed and unclipped blits, sprite loading, text and its cache, the scaled frame.
#include "core/errors.h"
#include "game_test_support.h"
#include "fonts.h"
#include "game_window.h"
#include "sdl_display.h"
#include "sdl_test_support.h"
#include "surface_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace zarvo::sdl {
namespace {

using test::NamedBmp;
using test::ReadPixel;
using test::WriteBmp;
using test::WriteCraftedBmp;

// Draws through SdlDisplay on a dummy video driver and reads the result back as 0xRRGGBB values.
// DisplayTest runs its cases on two paths, surfaces and renderer; Pixel() hides the difference for
// the back buffer, while ScreenPixel() looks at the frame that Flip() put in the window. CreateDDS
// has to come first, then the sheets, because drawing and loading raise while no display is open;
// cases that try several modes close the display and load the sheets again. WindowSurfaceTest
// keeps to the surface path, and TextTest adds a font check and an open display to both.
constexpr uint32_t Red = 0xFF0000, Blue = 0x0000FF, Green = 0x00FF00, Black = 0;

std::string FramesName(const ::testing::TestParamInfo<SoftwareFrames>& frames) {
    return frames.param == SoftwareFrames::Auto ? "WindowSurface" : "Renderer";
}

// Every case runs twice: frames drawn on surfaces and shown through the window surface, and frames drawn by
// the renderer, as where a GPU renderer is in use.
class DisplayTest : public ::testing::TestWithParam<SoftwareFrames> {
protected:
    // Members are built top to bottom and destroyed in reverse: SDL video comes up before the
    // window, and the display goes before the window and fonts it was given.
    test::DummyVideo video;
    FontSet fonts{FindGameFace()};
    GameWindow window{RendererChoice::Software};
    SdlDisplay display{window, fonts, FlipPacing::None, GetParam()};
    test::TempFolder folder;

    bool OnSurfaces() const { return GetParam() == SoftwareFrames::Auto; }

    // Also checks the path while on surfaces: there must be a back surface and no back texture, so
    // an Auto display that went over to the renderer fails here instead of being tested twice.
    uint32_t Pixel(int x, int y) {
        if (OnSurfaces()) {
            EXPECT_NE(display.BackSurface(), nullptr);
            EXPECT_EQ(display.BackBuffer(), nullptr);
            return ReadPixel(display.BackSurface(), x, y);
        }
        return ReadPixel(window.Renderer(), display.BackBuffer(), x, y);
    }
    // Both paths end in the window's surface, where the dummy driver keeps the last frame shown.
    uint32_t ScreenPixel(int x, int y) { return ReadPixel(SDL_GetWindowSurface(window.Sdl()), x, y); }

    std::filesystem::path Bmp(const char* name, int w, int h, const std::vector<uint32_t>& pixels) {
        const auto file = folder.Path() / name;
        WriteBmp(file, w, h, pixels);
        return file;
    }

    // A solid red 4 x 4 sheet and a 2 x 2 keyed sheet: black, blue / green, black.
    void LoadTestSheets() {
        // The key is 0, so black is left out of a blit; the red sheet has no black and covers its
        // whole square.
        display.LoadSurface(Sheet::Balls, Bmp("solid.bmp", 4, 4, std::vector<uint32_t>(16, Red)), 0);
        display.LoadSurface(Sheet::Buttons, Bmp("keyed.bmp", 2, 2, {Black, Blue, Green, Black}), 0);
    }
};

struct ModeCase {
    int32_t width, height, depth;
    uint32_t format;
};

TEST_P(DisplayTest, BackBufferHasTheConfiguredSizeAndTheDepthsFormat) {
    // The odd 333 x 257 must come out exactly, without being rounded to an even size.
    const ModeCase cases[] = {{640, 480, 16, SDL_PIXELFORMAT_RGB565},
                              {800, 600, 15, SDL_PIXELFORMAT_RGB555},
                              {1024, 768, 24, SDL_PIXELFORMAT_RGB888},
                              {333, 257, 32, SDL_PIXELFORMAT_ARGB8888}};
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.depth);
        display.CreateDDS(c.width, c.height, c.depth);
        uint32_t format = 0;
        int w = 0, h = 0;
        uint32_t expected = c.format;
        if (OnSurfaces()) {
            ASSERT_NE(display.BackSurface(), nullptr);
            format = display.BackSurface()->format->format;
            w = display.BackSurface()->w;
            h = display.BackSurface()->h;
            // 24 and 32 bits are the window's own 32-bit layout.
            if (c.depth >= 24) expected = SDL_GetWindowSurface(window.Sdl())->format->format;
        } else {
            ASSERT_EQ(SDL_QueryTexture(display.BackBuffer(), &format, nullptr, &w, &h), 0);
        }
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(format, expected) << SDL_GetPixelFormatName(format);
        // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, which is why
        // testing that one bit after the close below covers both kinds of full screen.
        EXPECT_TRUE(SDL_GetWindowFlags(window.Sdl()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
        EXPECT_EQ(Pixel(c.width - 1, c.height - 1), Black);

        display.CloseDisplay();
        EXPECT_FALSE(display.IsOpen());
        EXPECT_FALSE(SDL_GetWindowFlags(window.Sdl()) & SDL_WINDOW_FULLSCREEN);
        EXPECT_EQ(zarvo::test::GameErrorOf([&] { display.ClearBackBuffer(); }), Err::DisplayNotOpen);
    }
}

// Depth 31 lies between accepted ones and is still refused; sizes fail at zero, below zero and
// when far too large, such as 20000.
TEST_P(DisplayTest, RefusedModeRaisesBeforeTakingTheScreen) {
    const struct {
        int32_t width, height, depth;
        int32_t error;
    } cases[] = {{800, 600, 8, Err::UnsupportedColourDepth},  {800, 600, 0, Err::UnsupportedColourDepth},
                 {800, 600, 31, Err::UnsupportedColourDepth}, {0, 600, 32, Err::UnsupportedDisplaySize},
                 {800, -1, 32, Err::UnsupportedDisplaySize},  {20000, 600, 32, Err::UnsupportedDisplaySize}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.depth));
        EXPECT_EQ(zarvo::test::GameErrorOf([&] { display.CreateDDS(c.width, c.height, c.depth); }), c.error);
        EXPECT_FALSE(display.IsOpen());
        EXPECT_FALSE(SDL_GetWindowFlags(window.Sdl()) & SDL_WINDOW_FULLSCREEN);
        display.CloseDisplay();  // what the failure path does next: nothing to release
        // SDL_QUERY only reads the state. The pointer must still be visible, as a refused mode
        // leaves the player in the window.
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    }
}

TEST_P(DisplayTest, KeyedBlitLeavesBlackPixelsOut) {
    display.CreateDDS(64, 48, 32);
    LoadTestSheets();
    // The red square covers 10 to 13 both ways, so (12, 12) lies outside the 2 x 2 sprite but
    // inside the square, and (14, 14) is the first pixel beyond it on the diagonal.
    display.BltFast(10, 10, Sheet::Balls, Rect{0, 0, 4, 4});
    display.BltFast(10, 10, Sheet::Buttons, Rect{0, 0, 2, 2});
    EXPECT_EQ(Pixel(10, 10), Red);  // black in the sprite: the destination keeps its red
    EXPECT_EQ(Pixel(11, 10), Blue);
    EXPECT_EQ(Pixel(10, 11), Green);
    EXPECT_EQ(Pixel(11, 11), Red);
    EXPECT_EQ(Pixel(12, 12), Red);
    EXPECT_EQ(Pixel(14, 14), Black);
}

// The key is a pixel value of the back buffer's format: a colour that becomes 0 there is transparent too.
TEST_P(DisplayTest, SpritesAreConvertedOnceIntoTheBackBufferFormat) {
    // 0x040204 becomes 0 at 16 bits: 4 >> 3, 2 >> 2 and 4 >> 3 are all 0. For 0x123456 the
    // channels become 2, 13 and 10 in 5, 6 and 5 bits, which widen back to 0x10, 0x34 and 0x52. At
    // 15 bits green also has 5 bits: 0x34 gives 6, which widens to 0x31.
    const uint32_t nearBlack = 0x040204, odd = 0x123456;
    const struct {
        int32_t depth;
        uint32_t nearBlackShows, oddShows;
    } cases[] = {{32, nearBlack, odd}, {24, nearBlack, odd}, {16, Red, 0x103452}, {15, Red, 0x103152}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        display.CreateDDS(16, 16, c.depth);
        display.LoadSurface(Sheet::Balls, Bmp("solid.bmp", 4, 4, std::vector<uint32_t>(16, Red)), 0);
        display.LoadSurface(Sheet::Buttons, Bmp("dark.bmp", 2, 1, {nearBlack, odd}), 0);
        // Red goes underneath so that a transparent pixel shows as red and a pixel painted black
        // would not.
        display.BltFast(0, 0, Sheet::Balls, Rect{0, 0, 4, 4});
        display.BltFast(0, 0, Sheet::Buttons, Rect{0, 0, 2, 1});
        EXPECT_EQ(Pixel(0, 0), c.nearBlackShows);
        // At 15 and 16 bits the low bits of each channel are gone.
        EXPECT_EQ(Pixel(1, 0), c.oddShows);
        display.CloseDisplay();
    }
}

TEST_P(DisplayTest, BlitThatSticksOutDrawsNothingAndRaises) {
    display.CreateDDS(32, 24, 32);
    LoadTestSheets();
    // A 4 x 4 sprite fits on 32 x 24 up to (28, 20), since 28 + 4 = 32 and 20 + 4 = 24; at x 31 it
    // would stick out by 3.
    const struct {
        int32_t x, y;
        bool fits;
    } cases[] = {{31, 0, false}, {0, 23, false}, {-1, 5, false}, {5, -1, false}, {28, 20, true}, {0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        display.ClearBackBuffer();
        const int error = zarvo::test::GameErrorOf([&] { display.BltFast(c.x, c.y, Sheet::Balls, Rect{0, 0, 4, 4}); });
        EXPECT_EQ(error, c.fits ? 0 : Err::Blit);
        // Picks the existing pixel nearest the asked corner: for (-1, 5) it is (0, 5), which a
        // clipped blit would have painted red.
        const int px = std::clamp(c.x, 0, 31), py = std::clamp(c.y, 0, 23);
        EXPECT_EQ(Pixel(px, py), c.fits ? Red : Black);
    }
}

TEST_P(DisplayTest, BlitFromAMissingSheetOrOutsideTheSheetRaises) {
    display.CreateDDS(32, 24, 32);
    EXPECT_EQ(zarvo::test::GameErrorOf([&] { display.BltFast(0, 0, Sheet::Cursor, Rect{0, 0, 2, 2}); }), Err::Blit);
    LoadTestSheets();
    EXPECT_EQ(zarvo::test::GameErrorOf([&] { display.BltFast(0, 0, Sheet::Buttons, Rect{0, 0, 3, 2}); }), Err::Blit);
    EXPECT_EQ(zarvo::test::GameErrorOf([&] { display.BltFast(0, 0, Sheet::Buttons, Rect{-1, 0, 1, 2}); }), Err::Blit);
    EXPECT_EQ(Pixel(0, 0), Black);
}

TEST_P(DisplayTest, LoadSurfaceRaisesForAMissingOrUnreadableFile) {
    display.CreateDDS(32, 24, 32);
    EXPECT_EQ(zarvo::test::GameErrorOf([&] { display.LoadSurface(Sheet::Balls, folder.Path() / "none.bmp", 0); }),
              Err::LoadPicture);
    const auto notBmp = folder.Path() / "text.bmp";
    std::FILE* f = std::fopen(notBmp.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The right two signature letters with no valid header behind them, so a check of the
    // signature alone would let it through.
    std::fputs("BM but not a picture", f);
    std::fclose(f);
    EXPECT_EQ(zarvo::test::GameErrorOf([&] { display.LoadSurface(Sheet::Balls, notBmp, 0); }), Err::LoadPicture);
    EXPECT_EQ(zarvo::test::GameErrorOf([&] { display.BltFast(0, 0, Sheet::Balls, Rect{0, 0, 1, 1}); }), Err::Blit);
}

// Files whose header promises more than they hold, or sides no texture can have: refused before decoding,
// named on standard error, and the sheet stays absent.
TEST_P(DisplayTest, CraftedSheetsAreRefusedAndNamed) {
    // Fields not named keep the defaults of the header type. A complete default picture takes 4
    // rows of 12 bytes, so 47 bytes is one short; where 48 are given, the named field has to be
    // the cause of the refusal. 65535 x 65535 is 4294836225 pixels, already past a signed 32-bit
    // number before bytes are counted.
    const NamedBmp cases[] = {
        {"header only, 30000 square", {.width = 30000, .height = 30000, .dataBytes = 0}},
        {"one by two thousand million", {.width = 1, .height = 2000000000, .dataBytes = 0}},
        {"65535 square", {.width = 65535, .height = 65535, .dataBytes = 0}},
        {"truncated", {.dataBytes = 4 * 12 - 1}},
        {"zero width", {.width = 0, .dataBytes = 48}},
        {"zero height", {.height = 0, .dataBytes = 48}},
        {"negative width", {.width = -4, .dataBytes = 48}},
        {"7 bits", {.bits = 7, .dataBytes = 48}},
        {"64 bits", {.bits = 64, .dataBytes = 256}},
    };
    display.CreateDDS(32, 24, 32);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder.Path() / "crafted.bmp";
        WriteCraftedBmp(file, c.header);
        ::testing::internal::CaptureStderr();
        const int number = zarvo::test::GameErrorOf([&] { display.LoadSurface(Sheet::Balls, file, 0); });
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(number, Err::LoadPicture);
        const std::string named = "zarvo: sprite sheet not loaded: " + file.string() + ": ";
        EXPECT_EQ(errors.rfind(named, 0), 0u) << errors;
        EXPECT_GT(errors.size(), named.size() + 1) << "no reason given";
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(zarvo::test::GameErrorOf([&] { display.BltFast(0, 0, Sheet::Balls, Rect{0, 0, 1, 1}); }), Err::Blit);
    }
}

// A sheet compressed as paint programs write it passes the check and draws what its runs say.
TEST_P(DisplayTest, RunLengthSheetLoads) {
    display.CreateDDS(32, 24, 32);
    // 256 palette entries of 4 bytes come first, 1024 bytes in all, and the 12 bytes of run codes
    // are put behind them.
    std::vector<uint8_t> tail(256 * 4, 0);
    tail[1 * 4 + 2] = 0xFF;  // index 1 red, as blue, green, red, 0
    tail[2 * 4 + 0] = 0xFF;  // index 2 blue
    // Bottom row: two red; top row: blue, red; then the end of the picture.
    const std::vector<uint8_t> codes = {2, 1, 0, 0, 1, 2, 1, 1, 0, 0, 0, 1};
    tail.insert(tail.end(), codes.begin(), codes.end());
    const auto file = folder.Path() / "rle8.bmp";
    // The offset is 14 + 40 + 1024 = 1078, just past the file header, info header and palette,
    // where the codes begin. Compression 1 is run-length coding for 8 bits, whose data length
    // cannot be worked out from the sides, so imageSize states it.
    WriteCraftedBmp(file, {.width = 2,
                           .height = 2,
                           .bits = 8,
                           .compression = 1,
                           .imageSize = static_cast<uint32_t>(codes.size()),
                           .dataBytes = static_cast<int64_t>(tail.size()),
                           .dataOffset = 14 + 40 + 256 * 4,
                           .tail = tail});
    ::testing::internal::CaptureStderr();
    display.LoadSurface(Sheet::Balls, file, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    display.BltFast(0, 0, Sheet::Balls, Rect{0, 0, 2, 2});
    EXPECT_EQ(Pixel(0, 0), Blue);
    EXPECT_EQ(Pixel(1, 0), Red);
    EXPECT_EQ(Pixel(0, 1), Red);
    EXPECT_EQ(Pixel(1, 1), Red);
}

TEST_P(DisplayTest, TopDownSheetLoadsUpsideUp) {
    display.CreateDDS(32, 24, 32);
    // Written bottom-up as red over blue; read top-down, the blue row comes first.
    const auto file = Bmp("topdown.bmp", 2, 2, {Red, Red, Blue, Blue});
    std::fstream patch(file, std::ios::binary | std::ios::in | std::ios::out);
    char height[4] = {};
    // Byte 22 is the height: 14 bytes of file header, then header size and width of 4 bytes each.
    patch.seekg(22);
    patch.read(height, 4);
    ASSERT_EQ(height[0], 2);
    // -2 as a little-endian 32-bit number; a negative height marks the rows as stored from the top
    // down.
    const char minusTwo[4] = {'\xFE', '\xFF', '\xFF', '\xFF'};
    // A file stream needs a seek between reading and writing, and the read has moved the position
    // to 26.
    patch.seekp(22);
    patch.write(minusTwo, 4);
    patch.close();
    ::testing::internal::CaptureStderr();
    display.LoadSurface(Sheet::Balls, file, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    display.BltFast(0, 0, Sheet::Balls, Rect{0, 0, 2, 2});
    EXPECT_EQ(Pixel(0, 0), Blue);
    EXPECT_EQ(Pixel(1, 1), Red);
}

TEST_P(DisplayTest, TheShippedSheetsLoadAtTheirOwnSize) {
    display.CreateDDS(800, 600, 16);
    const std::filesystem::path graph = std::filesystem::path(ZARVO_KESTRUM_DIR) / "graph";
    display.LoadSurface(Sheet::Buttons, graph / "buttons.bmp", 0);
    // 520 + 280 = 800 and 440 + 160 = 600, so the sheet just touches the far corner and must not
    // raise.
    display.BltFast(800 - 280, 600 - 160, Sheet::Buttons, Rect{0, 0, 280, 160});
    // At (0, 0) there is room for 281 columns, so the error can only come from the sheet's own
    // width of 280.
    EXPECT_EQ(zarvo::test::GameErrorOf([&] {
                  display.BltFast(0, 0, Sheet::Buttons, Rect{0, 0, 281, 160});
              }),
              Err::Blit);
}

TEST_P(DisplayTest, EveryOperationRaisesWhileNoDisplayIsOpen) {
    // x.bmp was not written, yet the expected error is DisplayNotOpen: the display is checked
    // before the file is.
    const std::function<void()> ops[] = {
        [&] { display.ClearBackBuffer(); },
        [&] { display.LoadSurface(Sheet::Balls, folder.Path() / "x.bmp", 0); },
        [&] {
            display.BltFast(0, 0, Sheet::Balls, Rect{0, 0, 1, 1});
        },
        [&] { display.SetFont(FontSource::Label); },
        [&] { display.SetForeColor(0); },
        [&] { display.GetForeColor(); },
        [&] { display.DrawText(0, 0, "x"); },
        [&] { display.Flip(); },
    };
    for (const auto& op : ops) EXPECT_EQ(zarvo::test::GameErrorOf(op), Err::DisplayNotOpen);
}

TEST_P(DisplayTest, ClearLeavesTheWholeBackBufferBlack) {
    display.CreateDDS(40, 30, 16);
    LoadTestSheets();
    display.BltFast(0, 0, Sheet::Balls, Rect{0, 0, 4, 4});
    display.BltFast(36, 26, Sheet::Balls, Rect{0, 0, 4, 4});
    display.ClearBackBuffer();
    EXPECT_EQ(Pixel(0, 0), Black);
    EXPECT_EQ(Pixel(39, 29), Black);
}

// What reaches the window: the field scaled up 16 times onto the dummy 1024 x 768 screen, at every depth,
// and from the frame just drawn, not an earlier one.
TEST_P(DisplayTest, FlipShowsTheFrameJustDrawnScaledToTheScreen) {
    const auto screenPixel = [&](double fieldX, double fieldY) {
        // The .5 aims at the middle of a scaled pixel: 9.5 * 16 = 152 is inside the 144 to 159 of
        // field column 9, away from edges that scaling may blend.
        return ScreenPixel(static_cast<int>(fieldX * 16), static_cast<int>(fieldY * 16));
    };
    for (const int32_t depth : {16, 15, 24, 32}) {
        SCOPED_TRACE(depth);
        display.CreateDDS(64, 48, depth);
        LoadTestSheets();
        display.BltFast(8, 8, Sheet::Balls, Rect{0, 0, 4, 4});
        display.Flip();
        EXPECT_EQ(screenPixel(9.5, 9.5), Red);
        EXPECT_EQ(screenPixel(41.5, 31.5), Black);

        // In the second frame the old spot must go black and the new one red, which an earlier
        // frame shown again would fail.
        display.ClearBackBuffer();
        display.BltFast(40, 30, Sheet::Balls, Rect{0, 0, 4, 4});
        display.Flip();
        EXPECT_EQ(screenPixel(9.5, 9.5), Black);
        EXPECT_EQ(screenPixel(41.5, 31.5), Red);
        display.CloseDisplay();
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, DisplayTest, ::testing::Values(SoftwareFrames::Auto, SoftwareFrames::Renderer),
                         FramesName);

// Without a GPU renderer only what changed is scaled and sent again; the window must still hold, after every
// flip, exactly what scaling the whole frame just drawn gives: while sprites move, after a resize (new bars)
// and after the window was exposed with its surface scribbled over.
using WindowSurfaceTest = DisplayTest;

TEST_P(WindowSurfaceTest, WindowHoldsTheWholeFrameScaledAfterEveryFlip) {
    for (const int32_t depth : {32, 24, 16, 15}) {
        SCOPED_TRACE(depth);
        // 80 x 60 fills 1024 x 768 at 12.8 times, so field pixels do not all start on whole screen
        // pixels.
        display.CreateDDS(80, 60, depth);
        LoadTestSheets();
        const auto expectWholeFrame = [&](int frame) {
            SCOPED_TRACE(frame);
            SDL_Surface* shown = SDL_GetWindowSurface(window.Sdl());
            ASSERT_NE(shown, nullptr);
            SDL_Surface* back = display.BackSurface();
            // The expected picture is made the long way, from the whole back buffer: first into
            // the window's pixel format, then scaled into the box FitField gives.
            SDL_Surface* field = SDL_CreateRGBSurfaceWithFormat(0, back->w, back->h, 32, shown->format->format);
            SDL_Surface* expected = SDL_CreateRGBSurfaceWithFormat(0, shown->w, shown->h, 32, shown->format->format);
            ASSERT_TRUE(field && expected);
            ASSERT_TRUE(ConvertInto(back, field, SDL_Rect{0, 0, back->w, back->h}));
            // Starting from white keeps parts that the scaling leaves untouched apart from black
            // ones.
            SDL_FillRect(expected, nullptr, 0xFFFFFF);
            ASSERT_TRUE(ScaleIntoBox(field, expected, FitField(shown->w, shown->h, field->w, field->h), true));
            int wrong = 0;
            // Rows are compared one at a time because the two surfaces may have different pitches;
            // only width * 4 bytes of each row are pixels.
            for (int y = 0; y < shown->h; ++y)
                wrong += std::memcmp(static_cast<uint8_t*>(shown->pixels) + y * shown->pitch,
                                     static_cast<uint8_t*>(expected->pixels) + y * expected->pitch,
                                     static_cast<size_t>(shown->w) * 4) != 0;
            EXPECT_EQ(wrong, 0) << "rows differ on a " << shown->w << "x" << shown->h << " window";
            SDL_FreeSurface(expected);
            SDL_FreeSurface(field);
        };
        for (int frame = 0; frame < 12; ++frame) {
            display.ClearBackBuffer();
            display.BltFast(3 * frame, 2 * frame, Sheet::Balls, Rect{0, 0, 4, 4});
            // Shown in frames 0, 3, 6 and 9 only, so the frames after them must also clear a spot
            // the moving sprite does not touch.
            if (frame % 3 == 0) display.BltFast(70, 50, Sheet::Buttons, Rect{0, 0, 2, 2});
            // At 500 high the 4:3 field is about 667 wide, so 1000 leaves bars at the left and
            // right.
            if (frame == 4) SDL_SetWindowSize(window.Sdl(), 1000, 500);
            if (frame == 8) {
                // Painting over the surface stands for a window whose contents were lost; the
                // queued event is what announces it, since nothing in the back buffer tells of it.
                SDL_Surface* shown = SDL_GetWindowSurface(window.Sdl());
                SDL_FillRect(shown, nullptr, SDL_MapRGB(shown->format, 200, 0, 200));
                SDL_Event exposed{};
                exposed.type = SDL_WINDOWEVENT;
                exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
                exposed.window.windowID = SDL_GetWindowID(window.Sdl());
                SDL_PushEvent(&exposed);
            }
            display.Flip();
            expectWholeFrame(frame);
        }
        display.CloseDisplay();
        SDL_SetWindowSize(window.Sdl(), 1024, 768);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, WindowSurfaceTest, ::testing::Values(SoftwareFrames::Auto), FramesName);

class TextTest : public DisplayTest {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so no test draws with a font
        // that is missing.
        if (!fonts.Get(FontSource::Debug) || !fonts.Get(FontSource::Label) || !fonts.Get(FontSource::Window))
            GTEST_SKIP() << "no Tahoma or DejaVu Sans on this machine";
        display.CreateDDS(320, 200, 32);
    }

    // Brightest red, green and blue seen in a box: the colour the glyphs were drawn in.
    uint32_t Brightest(int x0, int y0, int w, int h) {
        // Each channel's maximum is taken by itself: blended edge pixels are dimmer, and one fully
        // covered pixel is enough to give the text colour.
        uint32_t r = 0, g = 0, b = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const uint32_t p = Pixel(x, y);
                r = std::max(r, p >> 16);
                g = std::max(g, (p >> 8) & 0xFF);
                b = std::max(b, p & 0xFF);
            }
        return (r << 16) | (g << 8) | b;
    }
};

TEST_P(TextTest, TextIsDrawnAtItsTopLeftCornerInTheCurrentColour) {
    display.SetFont(FontSource::Label);
    display.SetForeColor(Rgb(0, 220, 0));
    EXPECT_EQ(display.GetForeColor(), Rgb(0, 220, 0));
    display.DrawText(100, 50, "88");
    EXPECT_EQ(Brightest(100, 50, 60, 60), 0x00DC00u);
    EXPECT_EQ(Brightest(0, 0, 100, 50), Black);  // nothing above or left of the corner
}

TEST_P(TextTest, UnchangedTextIsRasterisedOnlyOnce) {
    display.SetFont(FontSource::Debug);
    display.SetForeColor(Rgb(255, 255, 255));
    const uint64_t start = display.TextsRasterised();
    for (int frame = 0; frame < 3; ++frame) {
        display.ClearBackBuffer();
        display.DrawText(10, 10, "FPS: 60.0");
        display.DrawText(10, 30, "FPS: 60.0");
        display.Flip();
    }
    // Six draws at two places need one picture, so the position is no part of what the cache goes
    // by.
    EXPECT_EQ(display.TextsRasterised(), start + 1);
    EXPECT_EQ(Brightest(10, 10, 60, 14), 0xFFFFFFu);

    display.DrawText(10, 10, "FPS: 59.9");  // new text
    EXPECT_EQ(display.TextsRasterised(), start + 2);
    display.SetForeColor(Rgb(20, 255, 20));  // new colour
    display.DrawText(10, 10, "FPS: 59.9");
    EXPECT_EQ(display.TextsRasterised(), start + 3);
    display.SetFont(FontSource::Label);  // new font
    display.DrawText(10, 10, "FPS: 59.9");
    EXPECT_EQ(display.TextsRasterised(), start + 4);
    display.SetForeColor(Rgb(255, 255, 255));
    display.SetFont(FontSource::Debug);
    // Text, colour and font are back to the first combination, and only one flip has followed its
    // last drawing, so it must still be held.
    display.DrawText(10, 10, "FPS: 60.0");  // still cached
    EXPECT_EQ(display.TextsRasterised(), start + 4);
}

TEST_P(TextTest, TextNotDrawnForTwoFramesIsLetGo) {
    display.SetFont(FontSource::Debug);
    for (int i = 0; i < 50; ++i) {
        display.DrawText(10, 10, "Player 1 X: " + std::to_string(i));
        display.DrawText(10, 30, "steady");
        display.Flip();
    }
    // "steady" and the numbered texts of the last two frames make 3; without letting go there
    // would be 51.
    EXPECT_LE(display.TextsCached(), 3u);
    const uint64_t before = display.TextsRasterised();
    // This text was last drawn in the first of the 50 frames, so it has to be made again, while
    // "steady" has been kept by its use in each frame.
    display.DrawText(10, 10, "Player 1 X: 0");
    EXPECT_EQ(display.TextsRasterised(), before + 1);
    display.DrawText(10, 30, "steady");
    EXPECT_EQ(display.TextsRasterised(), before + 1);
}

TEST_P(TextTest, EmptyTextDrawsNothingAndIsNoError) {
    display.SetFont(FontSource::Label);
    display.SetForeColor(Rgb(255, 255, 255));
    display.DrawText(0, 0, "");
    EXPECT_EQ(Brightest(0, 0, 20, 20), Black);
}

INSTANTIATE_TEST_SUITE_P(Frames, TextTest, ::testing::Values(SoftwareFrames::Auto, SoftwareFrames::Renderer),
                         FramesName);

}  // namespace
}  // namespace zarvo::sdl
