// Guards the committed sprite sheets: layout, transparency, and that the generator remakes them byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bmp_file.h"
#include "art/app_icon_art.h"
#include "temp_folder.h"

#include <png.h>

namespace fs = std::filesystem;
using spritegen::DecodeBmp;
using spritegen::EncodeBmp;
using spritegen::Image;
using spritegen::ReadFileBytes;
using spritegen::Rgb;

namespace {

const fs::path GraphDir = ZARVO_GRAPH_DIR;

// Pure black is the transparent colour, so a picture that needs black has to use a near-black that
// is not exactly 0, 0, 0.
bool IsKey(const Rgb& p) { return p == Rgb{0, 0, 0}; }

// A 15-bit display keeps the top five bits of each channel; a pixel that loses them all turns into the key.
bool SurvivesLowDepth(const Rgb& p) { return (p.r >> 3) != 0 || (p.g >> 3) != 0 || (p.b >> 3) != 0; }

struct Cell {
    int left, top, width, height;
};

// A single pixel other than the key is enough. The cell must lie inside the image, which the
// layout test asserts before it calls this.
bool HasPicture(const Image& image, Cell c) {
    for (int y = c.top; y < c.top + c.height; ++y)
        for (int x = c.left; x < c.left + c.width; ++x)
            if (!IsKey(image.At(x, y))) return true;
    return false;
}

// The size comes from a alone and b only gives a position, so both cells are expected to have the
// same size.
bool SameCell(const Image& image, Cell a, Cell b) {
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!(image.At(a.left + x, a.top + y) == image.At(b.left + x, b.top + y))) return false;
    return true;
}

// The arguments go to the shell as they are: an empty string passes none, "a b" passes two, and a
// path with spaces must arrive already quoted. A run that does not exit normally gives -1, which
// also counts as a failure for callers that test for nonzero.
int RunGenerator(const std::string& args) {
    const int status = std::system((std::string("\"") + SPRITEGEN_EXE + "\" " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using TempDir = zarvo::test::TempFolder;

class CommittedSheets : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so the sheets are decoded a single time and then
    // shared. The tests get them only as const references, so none can change what another sees.
    static void SetUpTestSuite() {
        for (const char* name : {"balls.bmp", "buttons.bmp", "cursor.bmp"})
            m_sheets.emplace(name, DecodeBmp(ReadFileBytes(GraphDir / name)));
    }
    // at() throws for a name that was not loaded above, where operator[] would need an Image to
    // insert.
    static const Image& Sheet(const std::string& name) { return m_sheets.at(name); }

private:
    static inline std::map<std::string, Image> m_sheets;
};

struct Layout {
    const char* file;
    int cellWidth, cellHeight, columns, rows;
};

// A sheet measures cell size times cell count: the buttons are 2 * 140 = 280 wide and 5 * 32 = 160
// high. A new sheet also has to be added to the names loaded in SetUpTestSuite, or Sheet throws.
constexpr Layout Layouts[] = {
    {"balls.bmp", 102, 102, 2, 2},
    {"buttons.bmp", 140, 32, 2, 5},
    {"cursor.bmp", 30, 30, 1, 1},
};

TEST_F(CommittedSheets, HaveTheCellLayoutWithAPictureInEveryCell) {
    for (const Layout& l : Layouts) {
        SCOPED_TRACE(l.file);
        const Image& image = Sheet(l.file);
        // Fatal, so that the loop below never reads cells outside a sheet of the wrong size.
        ASSERT_EQ(image.Width(), l.cellWidth * l.columns);
        ASSERT_EQ(image.Height(), l.cellHeight * l.rows);
        for (int row = 0; row < l.rows; ++row)
            for (int column = 0; column < l.columns; ++column)
                EXPECT_TRUE(HasPicture(image, {column * l.cellWidth, row * l.cellHeight, l.cellWidth, l.cellHeight}))
                    << "empty cell row " << row << " column " << column;
    }
}

TEST_F(CommittedSheets, FileSizeFieldMatchesTheFile) {
    for (const Layout& l : Layouts) {
        const auto bytes = ReadFileBytes(GraphDir / l.file);
        // 54 bytes are the 14-byte file header and the 40-byte info header. The size field read
        // next sits in bytes 2 to 5, lowest byte first.
        ASSERT_GE(bytes.size(), 54u);
        const std::uint32_t declared = std::uint32_t{bytes[2]} | std::uint32_t{bytes[3]} << 8 |
                                       std::uint32_t{bytes[4]} << 16 | std::uint32_t{bytes[5]} << 24;
        EXPECT_EQ(declared, bytes.size()) << l.file;
    }
}

// A dark grey of 7, 7, 7 shifts down to 0, 0, 0 and would become a hole on a 15-bit display, while
// 8, 0, 0 keeps one bit and stays visible.
TEST_F(CommittedSheets, NoDrawnPixelTurnsIntoTheKeyAtLowColourDepth) {
    for (const Layout& l : Layouts) {
        const Image& image = Sheet(l.file);
        int lost = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                if (!IsKey(image.At(x, y)) && !SurvivesLowDepth(image.At(x, y))) ++lost;
        EXPECT_EQ(lost, 0) << l.file;
    }
}

TEST_F(CommittedSheets, BallsAreSolidDiscsWithTransparentCorners) {
    const Image& balls = Sheet("balls.bmp");
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
            const int left = column * 102, top = row * 102;
            for (auto [x, y] : {std::pair{0, 0}, {101, 0}, {0, 101}, {101, 101}})
                EXPECT_TRUE(IsKey(balls.At(left + x, top + y))) << "corner " << x << "," << y;
            int holes = 0;
            for (int y = 0; y < 102; ++y)
                for (int x = 0; x < 102; ++x) {
                    // Measures from the pixel's centre to the cell's centre at 51. The radius of
                    // 49 leaves out the outer two pixels: in the middle row, x = 2 is 48.5 away
                    // and gets checked, x = 1 is 49.5 away and does not.
                    const double dx = x + 0.5 - 51, dy = y + 0.5 - 51;
                    if (dx * dx + dy * dy < 49.0 * 49.0 && IsKey(balls.At(left + x, top + y))) ++holes;
                }
            EXPECT_EQ(holes, 0);
            // The disc reaches the cell's edges: its diameter is the full cell.
            EXPECT_FALSE(IsKey(balls.At(left + 51, top + 0)));
            EXPECT_FALSE(IsKey(balls.At(left + 0, top + 51)));
        }
}

TEST_F(CommittedSheets, EachPlayerAndEachBallPictureIsDistinct) {
    const Image& balls = Sheet("balls.bmp");
    const Cell cells[] = {{0, 0, 102, 102}, {102, 0, 102, 102}, {0, 102, 102, 102}, {102, 102, 102, 102}};
    // Starting b after a compares each of the six pairs once and never a cell with itself.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) EXPECT_FALSE(SameCell(balls, cells[a], cells[b])) << a << " vs " << b;
}

TEST_F(CommittedSheets, ButtonsAreDistinctSolidAndChangeWhenHighlighted) {
    const Image& buttons = Sheet("buttons.bmp");
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE("button " + std::to_string(row + 1));
        // The left column holds the normal picture and the right column the highlighted one.
        const Cell normal{0, row * 32, 140, 32}, lit{140, row * 32, 140, 32};
        EXPECT_FALSE(SameCell(buttons, normal, lit));
        for (int other = row + 1; other < 5; ++other)
            EXPECT_FALSE(SameCell(buttons, normal, {0, other * 32, 140, 32})) << "same picture as button " << other + 1;
        // Away from the rounded corners nothing is transparent, captions included.
        int holes = 0;
        // The block checked keeps 10 pixels from the left and right sides and 3 from the top and
        // bottom, in both states of the button.
        for (const Cell& c : {normal, lit})
            for (int y = 3; y < 29; ++y)
                for (int x = 10; x < 130; ++x) holes += IsKey(buttons.At(c.left + x, c.top + y));
        EXPECT_EQ(holes, 0);
    }
}

TEST_F(CommittedSheets, PointerHotSpotIsDrawnAndSurroundedByTransparency) {
    const Image& cursor = Sheet("cursor.bmp");
    EXPECT_FALSE(IsKey(cursor.At(0, 0)));
    EXPECT_TRUE(IsKey(cursor.At(29, 0)));
    EXPECT_TRUE(IsKey(cursor.At(29, 29)));
}

TEST(Generator, RemakesTheCommittedSheetsExactly) {
    TempDir dir;
    // Neither of these two folders exists yet, so the generator has to create the whole path
    // itself.
    const fs::path out = dir.Path() / "nested" / "graph";
    ASSERT_EQ(RunGenerator(out.string()), 0);
    for (const Layout& l : Layouts)
        EXPECT_TRUE(ReadFileBytes(out / l.file) == ReadFileBytes(GraphDir / l.file))
            << l.file << " differs from the committed file; rerun zarvo-spritegen kestrum/graph";
}

TEST(Generator, FailsWithoutAUsableOutputFolder) {
    TempDir dir;
    const fs::path file = dir.Path() / "not-a-folder";
    // Puts an ordinary file where the last call below asks for a folder. The two calls before it
    // pass no argument and one too many.
    spritegen::WriteFileBytes(file, {1});
    EXPECT_NE(RunGenerator(""), 0);
    EXPECT_NE(RunGenerator("a b"), 0);
    EXPECT_NE(RunGenerator(file.string()), 0);
}

TEST(BmpFile, StoresBlueGreenRedBottomUpWithPaddedRows) {
    Image image(1, 2);
    image.At(0, 0) = Rgb{10, 20, 30};  // top
    image.At(0, 1) = Rgb{1, 2, 3};     // bottom
    const auto bytes = EncodeBmp(image);
    // One pixel takes three bytes and is padded to four, so two rows add 8 bytes to the 54 of the
    // headers.
    ASSERT_EQ(bytes.size(), 54u + 2 * 4);
    EXPECT_EQ(bytes[28], 24);  // bits per pixel
    const std::vector<std::uint8_t> pixels(bytes.begin() + 54, bytes.end());
    // The bottom row 1, 2, 3 comes first, stored as 3, 2, 1 and a zero of padding, followed by the
    // top row in the same way.
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{3, 2, 1, 0, 30, 20, 10, 0}));
}

TEST(BmpFile, ReadsBackOddWidthsAndTopDownFiles) {
    Image image(3, 2);
    // The colour carries x and y, so a swapped, shifted or mirrored pixel shows up in the
    // comparison.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) image.At(x, y) = Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7};
    auto bytes = EncodeBmp(image);
    const Image back = DecodeBmp(bytes);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(back.At(x, y), image.At(x, y)) << x << "," << y;

    // Negative height: same rows, top first.
    // Rows swapped in a copy of the same size: GCC 12 at -O3 misreads growing a vector by insert (-Warray-bounds).
    std::vector<std::uint8_t> topDown = bytes;
    // The height is at byte 22, lowest byte first, so -2 is written as FE FF FF FF. The cast to
    // unsigned gives the shifts a well-defined bit pattern.
    const std::int32_t minusTwo = -2;
    for (std::size_t i = 0; i < 4; ++i)
        topDown[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(minusTwo) >> (8 * i));
    // Three pixels make 9 bytes, padded to 12 a row. The top row, stored second, is copied to the
    // front; copy returns the position just after it, where the bottom row then goes.
    const auto second = std::copy(bytes.begin() + 54 + 12, bytes.end(), topDown.begin() + 54);
    std::copy(bytes.begin() + 54, bytes.begin() + 54 + 12, second);
    const Image flipped = DecodeBmp(topDown);
    // One pixel from each row is checked, so a reader that ignored the sign and kept the rows
    // bottom-up would fail.
    EXPECT_EQ(flipped.At(2, 0), image.At(2, 0));
    EXPECT_EQ(flipped.At(1, 1), image.At(1, 1));
}

TEST(BmpFile, RejectsWhatItCannotRead) {
    const auto good = EncodeBmp(Image(2, 2));
    auto notBmp = good;
    notBmp[0] = 'X';
    // Only the last byte is gone, so the headers are intact but the pixel data is one byte short
    // of what they promise.
    const std::vector<std::uint8_t> cutShort(good.begin(), good.end() - 1);
    auto paletted = good;
    paletted[28] = 8;
    auto zeroWidth = good;
    // The width of 2 has only its lowest byte set, so clearing that one byte makes the whole field
    // 0.
    zeroWidth[18] = 0;
    for (const auto& bytes :
         {notBmp, cutShort, paletted, zeroWidth, std::vector<std::uint8_t>(good.begin(), good.begin() + 20)})
        EXPECT_THROW(DecodeBmp(bytes), std::runtime_error);
}

// Reads a PNG back through libpng's own reader, as an icon theme would.
zarvo::art::RgbaImage ReadPng(const fs::path& path) {
    png_image png{};
    // libpng's simplified API needs a zeroed structure with its version set before the first call.
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) throw std::runtime_error("unreadable " + path.string());
    // Set after the header is read and before the size is computed: it makes libpng convert to
    // four bytes a pixel, and PNG_IMAGE_SIZE depends on it.
    png.format = PNG_FORMAT_RGBA;
    zarvo::art::RgbaImage image{static_cast<int>(png.width), static_cast<int>(png.height),
                                std::vector<std::uint8_t>(PNG_IMAGE_SIZE(png))};
    // A row stride of 0 means rows packed without gaps, which is how Pixel indexes them.
    if (!png_image_finish_read(&png, nullptr, image.Rgba.data(), 0, nullptr)) throw std::runtime_error("bad png");
    return image;
}

// Takes a position as fractions of the sides, from 0 up to but not including 1, so one test fits
// every icon size. The pointer leads to four bytes, red, green, blue and alpha, and lasts only as
// long as the image.
const std::uint8_t* Pixel(const zarvo::art::RgbaImage& image, double fx, double fy) {
    const int x = static_cast<int>(fx * image.Width), y = static_cast<int>(fy * image.Height);
    return &image.Rgba[static_cast<std::size_t>(y * image.Width + x) * 4];
}

TEST(Icons, EveryThemeSizeShowsAGreenAndABlueBallOnAnOpaqueTile) {
    TempDir out;
    ASSERT_EQ(RunGenerator("--icons \"" + out.Path().string() + "\""), 0);
    for (const int size : zarvo::art::IconSizes) {
        SCOPED_TRACE(size);
        const auto image =
            ReadPng(out.Path() / (std::to_string(size) + "x" + std::to_string(size)) / "apps" / "zarvo.png");
        ASSERT_EQ(image.Width, size);
        ASSERT_EQ(image.Height, size);
        EXPECT_LT(int{Pixel(image, 0, 0)[3]}, 64) << "the rounded corner should be (nearly) transparent";
        EXPECT_EQ(int{Pixel(image, 0.5, 0.02)[3]}, 255) << "the tile edge should be opaque";
        // The positions are sixteenths of the tile, green at the lower left and blue mirrored at
        // the upper right. On a 48-pixel icon green is read at 15.6 and 32.4, cut to pixel 15, 32.
        const std::uint8_t* green = Pixel(image, 5.2 / 16, 10.8 / 16);
        // The bytes are promoted to int, so adding 40 cannot wrap past 255.
        EXPECT_GT(green[1], green[0] + 40);
        EXPECT_GT(green[1], green[2] + 40);
        const std::uint8_t* blue = Pixel(image, 10.8 / 16, 5.2 / 16);
        EXPECT_GT(blue[2], blue[0] + 40);
        EXPECT_GT(blue[2], blue[1]);
    }
}

TEST(Icons, TheFileHoldsExactlyTheDrawnPicture) {
    TempDir out;
    ASSERT_EQ(RunGenerator("--icons \"" + out.Path().string() + "\""), 0);
    const auto read = ReadPng(out.Path() / "48x48" / "apps" / "zarvo.png");
    // PNG is lossless, so the pixels read back can be compared exactly with a picture drawn afresh
    // in memory.
    EXPECT_EQ(read.Rgba, zarvo::art::DrawIcon(48).Rgba);
}

}  // namespace
