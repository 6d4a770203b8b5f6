// Crafted sprite files against the check made before decoding: what a header promises must fit the file
// and the textures.
#include "core/sprite_check.h"
#include "crafted_bmp.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarvo {
namespace {

using test::BmpHeader;
using test::CraftedBmp;

// One crafted header and the verdict expected for it. Fields a row does not name keep BmpHeader's
// defaults, which by themselves make a valid file of 4 by 4 pixels at 24 bits.
struct Case {
    const char* name;
    BmpHeader header;
    bool ok;
    // Compared only for files that are accepted, so refused rows leave them at 0. The height is
    // given without its sign: a top-down file with -5 is expected to report 5.
    int32_t width = 0, height = 0;
    // The caller's limit for either side. The row with 4096 refuses a width of 5000 that the
    // default would let through.
    int32_t biggestSide = 16384;
};

// Uncompressed rows must be in the file in full. Four pixels of 3 bytes make 12 bytes a row and 48
// for four rows, so 47 are refused; eight pixels of 16 bits make 16 bytes a row, so 48 bytes cover
// only three of the four rows. The huge sizes also test the arithmetic: 65535 by 65535 at 3 bytes
// is 12,884,508,675 bytes, more than 32 bits hold, and INT32_MIN has no positive counterpart in
// int32.
TEST(SpriteCheck, CraftedFiles) {
    // For run-length data the least possible size is checked, at 2 bytes per started 255 pixels in
    // each row. A width of 255 with 3 rows needs 6 bytes; a width of 256 needs two runs a row, so
    // 12, and 11 are refused. A side of 16000 takes 63 runs, or 126 bytes, a row and 2,016,000 in
    // all, far above the 1000 given.
    const Case cases[] = {
        {"valid bottom-up 24 bits", {}, true, 4, 4},
        {"valid top-down", {.width = 3, .height = -5}, true, 3, 5},
        {"1 bit", {.width = 7, .height = 2, .bits = 1}, true, 7, 2},
        {"4 bits", {.width = 7, .height = 2, .bits = 4}, true, 7, 2},
        {"8 bits", {.width = 7, .height = 2, .bits = 8}, true, 7, 2},
        {"16 bits", {.width = 7, .height = 2, .bits = 16}, true, 7, 2},
        {"32 bits with bit fields", {.width = 7, .height = 2, .bits = 32, .compression = 3}, true, 7, 2},
        {"OS/2 core header", {.width = 5, .height = 3, .headerSize = 12}, true, 5, 3},
        {"V5 header", {.width = 5, .height = 3, .headerSize = 124}, true, 5, 3},
        {"widest side allowed", {.width = 16384, .height = 1}, true, 16384, 1},
        {"header only, huge", {.width = 30000, .height = 30000, .dataBytes = 0}, false},
        {"header only, small", {.width = 100, .height = 100, .dataBytes = 0}, false},
        {"truncated by one byte", {.width = 4, .height = 4, .dataBytes = 16 * 3 - 1}, false},
        {"one by two thousand million", {.width = 1, .height = 2000000000, .dataBytes = 0}, false},
        {"65535 square", {.width = 65535, .height = 65535, .dataBytes = 0}, false},
        {"above the side limit", {.width = 16385, .height = 1}, false},
        {"above the renderer's texture", {.width = 5000, .height = 1}, false, 0, 0, 4096},
        {"top-down above the limit", {.width = 1, .height = -16385}, false},
        {"most negative height", {.width = 1, .height = INT32_MIN, .dataBytes = 0}, false},
        {"zero width", {.width = 0, .height = 4}, false},
        {"zero height", {.width = 4, .height = 0}, false},
        {"negative width", {.width = -4, .height = 4, .dataBytes = 64}, false},
        {"0 bits", {.bits = 0, .dataBytes = 64}, false},
        {"2 bits", {.bits = 2}, false},
        {"7 bits", {.bits = 7}, false},
        {"64 bits", {.bits = 64}, false},
        {"pixel data offset past the end", {.dataOffset = 5000}, false},
        {"run-length 8 fits", {.bits = 8, .compression = 1, .imageSize = 10, .dataBytes = 10}, true, 4, 4},
        {"run-length image size past the end", {.bits = 8, .compression = 1, .imageSize = 11, .dataBytes = 10}, false},
        {"run-length 4 with 8 bits", {.bits = 8, .compression = 2, .imageSize = 10, .dataBytes = 10}, false},
        {"JPEG inside", {.compression = 4, .imageSize = 10, .dataBytes = 10}, false},
        // A compressed row takes at least one 2-byte run per 255 pixels, whatever end codes follow.
        {"run-length 8, one run a row",
         {.width = 255, .height = 3, .bits = 8, .compression = 1, .dataBytes = 6},
         true,
         255,
         3},
        {"run-length 8, 256 wide needs two",
         {.width = 256, .height = 3, .bits = 8, .compression = 1, .dataBytes = 11},
         false},
        {"run-length 4, one run a row",
         {.width = 255, .height = 3, .bits = 4, .compression = 2, .dataBytes = 6},
         true,
         255,
         3},
        {"run-length 4, a byte short", {.width = 255, .height = 3, .bits = 4, .compression = 2, .dataBytes = 5}, false},
        {"run-length 8, 16000 square in 2 bytes",
         {.width = 16000, .height = 16000, .bits = 8, .compression = 1, .dataBytes = 2},
         false},
        {"run-length 4, 16000 square in 1000 bytes",
         {.width = 16000, .height = 16000, .bits = 4, .compression = 2, .imageSize = 1000, .dataBytes = 1000},
         false},
        // The image size field bounds the stream even where the file holds more.
        {"run-length 8, image size below the rows' need",
         {.width = 255, .height = 3, .bits = 8, .compression = 1, .imageSize = 5, .dataBytes = 600},
         false},
        {"bit fields, header only, 16000 square",
         {.width = 16000, .height = 16000, .bits = 32, .compression = 3, .dataBytes = 12},
         false},
        {"bit fields 16 bits, one row short",
         {.width = 8, .height = 4, .bits = 16, .compression = 3, .dataBytes = 16 * 3},
         false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = CraftedBmp(c.header);
        const SpriteCheck result = CheckSpriteFile(file, c.biggestSide);
        EXPECT_EQ(result.ok, c.ok) << c.name << ": " << result.reason;
        // The reason is empty exactly when the file is accepted, so a refusal without an
        // explanation fails here as well.
        EXPECT_EQ(result.reason.empty(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(result.width, c.width) << c.name;
            EXPECT_EQ(result.height, c.height) << c.name;
        }
    }
}

TEST(SpriteCheck, TooShortOrNotABitmap) {
    const std::vector<uint8_t> valid = CraftedBmp({});
    // Cuts a valid file inside its headers. With 17 bytes the four-byte header size at offset 14
    // lacks its last byte, and 53 is one less than the 14-byte file header and a 40-byte info
    // header take together. The check must refuse these lengths without reading past the end of
    // the span.
    for (size_t n : {size_t{0}, size_t{2}, size_t{17}, size_t{30}, size_t{53}})
        EXPECT_FALSE(CheckSpriteFile(std::span(valid).first(n), 16384).ok) << n << " bytes";
    // As long as the valid file, so it is refused for its content and not for its length.
    std::vector<uint8_t> text(valid.size(), 'x');
    EXPECT_FALSE(CheckSpriteFile(text, 16384).ok);
    std::vector<uint8_t> noHeader = valid;
    // Sets the four bytes at offset 14, the size of the info header, to 0. The rest of the file
    // stays valid, so this field alone has to cause the refusal.
    test::PutLittleEndian(noHeader, 14, 0, 4);
    EXPECT_FALSE(CheckSpriteFile(noHeader, 16384).ok);
}

}  // namespace
}  // namespace zarvo
