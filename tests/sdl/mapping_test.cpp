// The platform's tables and arithmetic: letterbox placement and pointer mapping, key codes, font lookup.
#include "core/keyboard_device.h"
#include "fonts.h"
#include "letterbox.h"
#include "sdl_keyboard.h"
#include "sdl_libraries.h"
#include "sdl_test_support.h"
#include "virtual_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace zarvo::sdl {
namespace {

// The order is built only from the drivers SDL lists, with offscreen, dummy and evdev dropped.
// Wayland moves to the front only when both signs agree: a session type of "wayland" in any case,
// and a non-empty Wayland display name. So "wayland" with an empty name and "x11" with wayland-0
// both keep x11 first.
TEST(VideoDrivers, WaylandFirstOnlyInAWaylandSessionAndNeverAnUnseenDriver) {
    const std::vector<std::string> sdl = {"x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev"};
    const struct {
        const char* session;
        const char* wayland;
        std::vector<std::string> order;
    } cases[] = {
        {nullptr, nullptr, {"x11", "wayland", "KMSDRM"}},       {"x11", "wayland-0", {"x11", "wayland", "KMSDRM"}},
        {"wayland", "wayland-0", {"wayland", "x11", "KMSDRM"}}, {"Wayland", "wayland-1", {"wayland", "x11", "KMSDRM"}},
        {"wayland", "", {"x11", "wayland", "KMSDRM"}},          {"tty", nullptr, {"x11", "wayland", "KMSDRM"}},
    };
    // A null C string may not be streamed, so an unset variable is printed as "(none)".
    for (const auto& c : cases)
        EXPECT_EQ(ScreenDriverOrder(sdl, c.session, c.wayland), c.order)
            << (c.session ? c.session : "(none)") << " " << (c.wayland ? c.wayland : "(none)");
    // A Wayland session adds nothing that SDL did not list: with x11 and offscreen on offer, x11
    // alone remains.
    EXPECT_EQ(ScreenDriverOrder({"x11", "offscreen"}, "wayland", "wayland-0"), std::vector<std::string>{"x11"});
}

// An empty variable counts as an unset one. A DISPLAY that is set decides the message even when a
// Wayland name is also given, and even when the last argument reports a missing seat.
TEST(VideoDrivers, NoDisplayReasonNamesWhatToSetOrWhatDidNotAnswer) {
    EXPECT_EQ(NoDisplayReason(nullptr, nullptr), "DISPLAY is not set");
    EXPECT_EQ(NoDisplayReason("", ""), "DISPLAY is not set");
    EXPECT_EQ(NoDisplayReason(":7", nullptr), "cannot open display :7");
    EXPECT_EQ(NoDisplayReason(":7", "wayland-0"), "cannot open display :7");
    EXPECT_EQ(NoDisplayReason("", "wayland-3"), "cannot connect to Wayland display wayland-3");
    // A compositor that answered but has no seat is named as such; an X server that did not answer comes first.
    EXPECT_EQ(NoDisplayReason(nullptr, "wl-1", true), "Wayland display wl-1 has no seat (no keyboard or pointer)");
    // With no name given, the message uses wayland-0, the name libwayland itself falls back to.
    EXPECT_EQ(NoDisplayReason(nullptr, nullptr, true),
              "Wayland display wayland-0 has no seat (no keyboard or pointer)");
    EXPECT_EQ(NoDisplayReason(":7", "wl-1", true), "cannot open display :7");
}

// What is left of SDL_VIDEODRIVER once Wayland is passed over: the list is unchanged where it did not name it.
TEST(VideoDrivers, DriverListWithoutWaylandKeepsTheOthersAsWritten) {
    // Entries are compared whole, with case ignored and spaces kept, so "waylandx" and " wayland"
    // stay. A removed entry takes one comma with it, and an empty entry already in the list
    // survives.
    const struct {
        const char* list;
        const char* rest;
    } cases[] = {
        {"wayland", ""},
        {"Wayland", ""},
        {"wayland,x11", "x11"},
        {"x11,WAYLAND", "x11"},
        {"x11,wayland,kmsdrm", "x11,kmsdrm"},
        {"wayland,wayland", ""},
        {"x11", "x11"},
        {"", ""},
        {"x11,,KMSDRM", "x11,,KMSDRM"},
        {"waylandx", "waylandx"},
        {" wayland", " wayland"},
    };
    for (const auto& c : cases) EXPECT_EQ(DriverListWithout(c.list, "wayland"), c.rest) << "\"" << c.list << "\"";
}

// The scale is the smaller of the two side ratios, and the space left over is halved. For
// 1280x1024 and 800x600 the ratios are 1.6 and about 1.71, so the box is 1280x960 and starts (1024
// - 960) / 2 = 32 rows down.
TEST(Letterbox, FieldIsScaledWithItsAspectKeptAndCentred) {
    const struct {
        int sw, sh, fw, fh;
        Letterbox box;
    } cases[] = {
        {1280, 1024, 800, 600, {0, 32, 1280, 960}},    // bars above and below
        {1920, 1080, 640, 480, {240, 0, 1440, 1080}},  // bars left and right
        {1024, 768, 1024, 768, {0, 0, 1024, 768}},     // exact fit
        {800, 600, 1600, 1200, {0, 0, 800, 600}},      // a field larger than the screen shrinks
        {1366, 768, 801, 601, {171, 0, 1024, 768}},
    };
    // The last case pins the rounding: 768 / 601 is about 1.278, which makes 801 columns 1023.6
    // pixels wide, rounded to 1024, and leaves (1366 - 1024) / 2 = 171 on each side.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh));
        const Letterbox b = FitField(c.sw, c.sh, c.fw, c.fh);
        EXPECT_EQ(b.x, c.box.x);
        EXPECT_EQ(b.y, c.box.y);
        EXPECT_EQ(b.w, c.box.w);
        EXPECT_EQ(b.h, c.box.h);
    }
}

// The box's corner is subtracted and the rest divided by the scale of 1.6: (528 - 0) / 1.6 = 330
// and (384 - 32) / 1.6 = 220. Positions on the bars are not clamped, so row 0 gives -32 / 1.6 =
// -20 and a caller can tell that it lies outside the field.
TEST(Letterbox, ScreenPositionsMapBackToFieldPixels) {
    const Letterbox box = FitField(1280, 1024, 800, 600);
    const struct {
        float sx, sy, fx, fy;
    } cases[] = {
        {0, 32, 0, 0},          // top-left corner of the field
        {528, 384, 330, 220},   // first menu button's corner
        {1280, 992, 800, 600},  // bottom-right edge
        {640, 0, 400, -20},     // on the bar above: outside the field
        {640, 1023, 400, 619.375f},
    };
    for (const auto& c : cases) {
        const FieldPoint p = ScreenToField(box, 800, 600, c.sx, c.sy);
        EXPECT_FLOAT_EQ(p.x, c.fx);
        EXPECT_FLOAT_EQ(p.y, c.fy);
    }
}

TEST(Letterbox, EveryScreenPixelOfAFieldPixelMapsOntoIt) {
    // 1.6 screen pixels per field pixel: taken at their centres, screen pixels 528 and 529 are field 330.
    const Letterbox box = FitField(1280, 1024, 800, 600);
    // This box has no bars at the sides, so each of the 1280 columns must land on a field column
    // from 0 to 799.
    for (int sx = 0; sx < 1280; ++sx) {
        // The half moves the position to the pixel's centre. No centre falls exactly on a border
        // between field pixels here, so float rounding cannot tip the floor to a neighbour: 528.5
        // / 1.6 = 330.31, 529.5 / 1.6 = 330.94 and 530.5 / 1.6 = 331.56.
        const FieldPoint p = ScreenToField(box, 800, 600, static_cast<float>(sx) + 0.5f, 500.5f);
        const int fx = static_cast<int>(std::floor(p.x));
        ASSERT_GE(fx, 0);
        ASSERT_LT(fx, 800);
        ASSERT_EQ(fx, static_cast<int>(std::floor((sx + 0.5) / 1.6))) << sx;
    }
}

// A width of 0 stands for no box. A field width of 0 needs its own case because scaling to it
// would divide by zero.
TEST(Letterbox, DegenerateSizesGiveNoBox) {
    EXPECT_EQ(FitField(0, 768, 800, 600).w, 0);
    EXPECT_EQ(FitField(1024, 768, 0, 600).w, 0);
}

// Letters give the code of their capital although SDL's keycode is the small letter: SDLK_a is 97
// and yields 65. Left Shift gives the general Shift code 16, and a key outside the table gives 0.
TEST(KeyTables, WindowKeyDownCarriesVirtualKeyCodes) {
    const struct {
        SDL_Keycode key;
        int16_t vk;
    } cases[] = {{SDLK_ESCAPE, 27}, {SDLK_TAB, 9},    {SDLK_RETURN, 13}, {SDLK_SPACE, 32}, {SDLK_LEFT, 37},
                 {SDLK_UP, 38},     {SDLK_RIGHT, 39}, {SDLK_DOWN, 40},   {SDLK_0, 48},     {SDLK_9, 57},
                 {SDLK_a, 65},      {SDLK_w, 87},     {SDLK_z, 90},      {SDLK_F1, 112},   {SDLK_F12, 123},
                 {SDLK_KP_0, 96},   {SDLK_KP_9, 105}, {SDLK_LSHIFT, 16}, {SDLK_F13, 0},    {SDLK_UNKNOWN, 0}};
    for (const auto& c : cases) EXPECT_EQ(VirtualKeyFor(c.key), c.vk) << SDL_GetKeyName(c.key);
}

// These codes follow the key's position, not the letter it types. Extended keys have 128 added to
// the code of their plain twin, so right Ctrl is 29 + 128 = 157, while keypad 2 keeps the plain
// 80. A key without a code gives 0.
TEST(KeyTables, KeyStateUsesTheDirectInputScanCodes) {
    const struct {
        SDL_Scancode key;
        int scan;
    } cases[] = {{SDL_SCANCODE_ESCAPE, Scan::Escape},
                 {SDL_SCANCODE_TAB, Scan::Tab},
                 {SDL_SCANCODE_W, Scan::W},
                 {SDL_SCANCODE_A, Scan::A},
                 {SDL_SCANCODE_S, Scan::S},
                 {SDL_SCANCODE_D, Scan::D},
                 {SDL_SCANCODE_UP, Scan::Up},
                 {SDL_SCANCODE_LEFT, Scan::Left},
                 {SDL_SCANCODE_RIGHT, Scan::Right},
                 {SDL_SCANCODE_DOWN, Scan::Down},
                 {SDL_SCANCODE_RETURN, 28},
                 {SDL_SCANCODE_SPACE, 57},
                 {SDL_SCANCODE_F11, 87},
                 {SDL_SCANCODE_F13, 0x64},
                 {SDL_SCANCODE_KP_2, 80},
                 {SDL_SCANCODE_RCTRL, 157},
                 {SDL_SCANCODE_NONUSBACKSLASH, 0},
                 {SDL_SCANCODE_UNKNOWN, 0}};
    for (const auto& c : cases) EXPECT_EQ(ScanCodeFor(c.key), c.scan) << SDL_GetScancodeName(c.key);
}

TEST(KeyTables, NoTwoKeysShareAScanCode) {
    // Holds the SDL scancode that claimed each code, with 0 for free. That works because SDL's
    // scancode 0 is the unknown key, which has no code and is skipped below.
    std::array<int, 256> owner{};
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const int dik = ScanCodeFor(static_cast<SDL_Scancode>(sc));
        if (dik == 0) continue;
        // Must stop the test before the code is used as an index into the 256 entries.
        ASSERT_LT(dik, 256);
        EXPECT_EQ(owner[static_cast<size_t>(dik)], 0) << "scan code " << dik;
        owner[static_cast<size_t>(dik)] = sc;
    }
}

TEST(FontLookup, TahomaIsFoundInAFolderWhateverTheCaseOfItsFileNames) {
    test::TempFolder folder;
    EXPECT_FALSE(TahomaInFolder(folder.Path()));
    // The content is no font at all: the lookup goes by file name and does not open the file.
    std::ofstream(folder.Path() / "Tahoma.TTF") << "x";
    auto face = TahomaInFolder(folder.Path());
    ASSERT_TRUE(face);
    EXPECT_EQ(face->regular.filename(), "Tahoma.TTF");
    EXPECT_TRUE(face->bold.empty());
    // Its bold file has the regular outlines: the game emboldens the regular file instead.
    std::ofstream(folder.Path() / "tahomabd.ttf") << "x";
    face = TahomaInFolder(folder.Path());
    ASSERT_TRUE(face);
    EXPECT_TRUE(face->bold.empty());
    // A folder that does not exist gives no face rather than an exception.
    EXPECT_FALSE(TahomaInFolder(folder.Path() / "missing"));
}

TEST(FontLookup, TheGameFaceOpensAtAllThreeSizes) {
    const auto face = FindGameFace();
    if (!face) GTEST_SKIP() << "neither Tahoma nor DejaVu Sans installed";
    EXPECT_TRUE(std::filesystem::exists(face->regular));
    test::DummyVideo video;
    const FontSet fonts(face);
    TTF_Font* window = fonts.Get(FontSource::Window);
    TTF_Font* label = fonts.Get(FontSource::Label);
    TTF_Font* debug = fonts.Get(FontSource::Debug);
    ASSERT_TRUE(window && label && debug);
    // 72, 36 and 9 points at 96 dots per inch: 96, 48 and 12 pixels to the em.
    EXPECT_GT(TTF_FontHeight(window), TTF_FontHeight(label));
    EXPECT_GT(TTF_FontHeight(label), TTF_FontHeight(debug));
    // 72 points against 36 should give 2; the tolerance leaves room for heights rounded to whole
    // pixels.
    const double ratio = static_cast<double>(TTF_FontHeight(window)) / TTF_FontHeight(label);
    EXPECT_NEAR(ratio, 2.0, 0.2);
    // Boldness may come from a bold file of the face or from SDL_ttf's bold style on the regular
    // file; either will do.
    const bool boldLabel = !face->bold.empty() || (TTF_GetFontStyle(label) & TTF_STYLE_BOLD);
    EXPECT_TRUE(boldLabel);
    EXPECT_EQ(TTF_GetFontStyle(debug) & TTF_STYLE_BOLD, 0);
}

// Width in pixels of the stem of "l": the ink across the row halfway down the letter.
double StemOfL(TTF_Font* font) {
    // Blended text carries the letter's coverage in its alpha channel, which is what gets
    // measured.
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, "l", SDL_Color{255, 255, 255, 255});
    if (!s) return 0;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!argb) return 0;
    const auto alpha = [&](int x, int y) {
        // The pitch counts bytes and may include padding, so the row is found on a byte pointer
        // before it is read as 32-bit pixels.
        const auto* row = static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch;
        return (reinterpret_cast<const uint32_t*>(row)[x] >> 24) / 255.0;
    };
    // First and last rows with a pixel more than half covered, so that faint smoothed edges do not
    // shift the middle row.
    int top = -1, bottom = -1;
    for (int y = 0; y < argb->h; ++y)
        for (int x = 0; x < argb->w; ++x)
            if (alpha(x, y) > 0.5) {
                if (top < 0) top = y;
                bottom = y;
            }
    // Partly covered pixels count by their share: coverages of 0.5, 1, 1 and 0.25 make a stem of
    // 2.75 pixels. A letter without ink gives 0.
    double ink = 0;
    if (top >= 0)
        for (int x = 0; x < argb->w; ++x) ink += alpha(x, (top + bottom) / 2);
    SDL_FreeSurface(argb);
    return ink;
}

// Closes the font on every way out of a scope, including the early return of a failed ASSERT. One
// object must own each font, since a copy would close it again.
struct OpenedFont {
    TTF_Font* font;
    ~OpenedFont() {
        if (font) TTF_CloseFont(font);
    }
};

// The two bold sizes drawn as the game opens them, against the regular outlines at the same size.
TEST(FontLookup, BoldFontsHaveBoldStems) {
    test::DummyVideo video;
    const std::pair<const char*, std::optional<FaceFiles>> faces[] = {{"Tahoma", TahomaInFolder(WineFontFolder)},
                                                                      {"DejaVu Sans", DejaVuFace()}};
    int measured = 0;
    for (const auto& [name, face] : faces) {
        if (!face) continue;
        const FontSet fonts(face);
        for (const auto& [source, points] : {std::pair{FontSource::Label, 36}, std::pair{FontSource::Window, 72}}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(points) + " pt");
            const OpenedFont regular{OpenGameFont(*face, points, false)};
            ASSERT_TRUE(regular.font && fonts.Get(source));
            const double thin = StemOfL(regular.font), bold = StemOfL(fonts.Get(source));
            // Also catches a failed rendering, which measures 0, before the division below.
            ASSERT_GT(thin, 1.0);
            // A regular stem of 8 pixels needs a bold one of at least 10.4.
            EXPECT_GE(bold / thin, 1.3) << "stems " << thin << " and " << bold << " px";
            ++measured;
        }
    }
    // With no face installed the loop checks nothing, so the test reports a skip instead of a
    // pass.
    if (measured == 0) GTEST_SKIP() << "neither Tahoma nor DejaVu Sans installed";
}

}  // namespace
}  // namespace zarvo::sdl
