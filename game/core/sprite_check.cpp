// A sheet is refused on its header alone before a decoder allocates what the header promises: a few
// bytes can promise gigabytes, compressed or not.
#include "sprite_check.h"

#include <algorithm>

namespace zarvo {

namespace {

// Decides from a BMP's header fields and file size whether the picture may be decoded, without
// decoding a pixel. The checks run in a fixed order, because each makes the next reads and
// subtractions valid: first the signature and header length, then sides and bit count, then the
// pixel data against what the file holds. The first failed check returns its reason, and only a
// file that passes them all gets ok and its size.
constexpr size_t FileHeaderSize = 14;
constexpr uint32_t CoreHeaderSize = 12;  // OS/2 1.x: 16-bit sides, no compression
constexpr uint32_t InfoHeaderSize = 40;

enum Compression : uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, Bitfields = 3, AlphaBitfields = 6 };

// The readers check no bounds, so the caller must have compared the offset with the file size.
// Returning 32 bits unsigned lets Le32 shift a byte by 24 without reaching a sign bit.
uint32_t Byte(std::span<const uint8_t> b, size_t at) { return b[at]; }
uint32_t Le16(std::span<const uint8_t> b, size_t at) { return Byte(b, at) | (Byte(b, at + 1) << 8); }
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
    return Byte(b, at) | (Byte(b, at + 1) << 8) | (Byte(b, at + 2) << 16) | (Byte(b, at + 3) << 24);
}

SpriteCheck Refused(std::string reason) {
    SpriteCheck c;
    c.reason = std::move(reason);
    return c;
}

bool KnownBitCount(uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

SpriteCheck CheckSpriteFile(std::span<const uint8_t> bytes, int32_t biggestSide) {
    // 14 + 4 = 18 bytes are the least that let the header size at offset 14 be read.
    if (bytes.size() < FileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M') return Refused("not a BMP file");
    const uint64_t fileSize = bytes.size();
    const uint64_t dataOffset = Le32(bytes, 10);
    const uint32_t headerSize = Le32(bytes, 14);
    if (headerSize != CoreHeaderSize && headerSize < InfoHeaderSize) return Refused("unknown BMP header");
    // From here on the whole header is present, so the fixed offsets below, up to byte 37, lie
    // within the file.
    if (FileHeaderSize + headerSize > fileSize) return Refused("BMP header incomplete");

    // Sides are held in 64 bits so that negating a height of -2147483648 does not overflow.
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = Rgb, imageSize = 0;
    if (headerSize == CoreHeaderSize) {
        width = Le16(bytes, 18);
        height = Le16(bytes, 20);
        bits = Le16(bytes, 24);
    } else {
        width = static_cast<int32_t>(Le32(bytes, 18));
        height = static_cast<int32_t>(Le32(bytes, 22));
        bits = Le16(bytes, 28);
        compression = Le32(bytes, 30);
        imageSize = Le32(bytes, 34);
    }
    // A negative height is a picture stored top row first.
    height = height < 0 ? -height : height;
    if (width <= 0) return Refused("picture width " + std::to_string(width) + " is not positive");
    if (height == 0) return Refused("picture height is 0");
    const int64_t limit = std::min<int64_t>(SpriteSideLimit, biggestSide);
    if (width > limit || height > limit)
        return Refused("picture size " + std::to_string(width) + "x" + std::to_string(height) +
                       " is above the largest texture side " + std::to_string(limit));
    if (!KnownBitCount(bits)) return Refused("unsupported bit count " + std::to_string(bits));
    // Must precede the checks below: they subtract the offset from the file size in unsigned
    // arithmetic, which would wrap to a huge number.
    if (dataOffset > fileSize) return Refused("pixel data offset past the end of the file");

    switch (compression) {
        case Rgb:
        case Bitfields:
        case AlphaBitfields: {
            // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits are 240 bits, (240 +
            // 31) / 32 = 8 words, so 32 bytes instead of 30.
            const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
            const uint64_t promised = stride * static_cast<uint64_t>(height);
            if (promised > fileSize - dataOffset)
                return Refused("pixel data truncated: " + std::to_string(promised) + " bytes promised, " +
                               std::to_string(fileSize - dataOffset) + " in the file");
            break;
        }
        case Rle8:
        case Rle4:
            if ((compression == Rle8 && bits != 8) || (compression == Rle4 && bits != 4))
                return Refused("run-length compression with bit count " + std::to_string(bits));
            // An image size of 0 passes, and the test below then counts all bytes after the
            // offset. For 300x100 it needs 2 * ((300 + 254) / 255) * 100 = 400 bytes.
            if (imageSize > fileSize - dataOffset)
                return Refused("compressed image size " + std::to_string(imageSize) + " does not fit in the file");
            // The decoder allocates the whole picture before it reads a code, and its end-of-line and
            // end-of-picture codes leave the rest unwritten: a 2-byte stream could claim any size. Written
            // out, a row takes at least one 2-byte run per 255 pixels.
            if (const uint64_t held = imageSize != 0 ? imageSize : fileSize - dataOffset,
                needed = 2 * ((static_cast<uint64_t>(width) + 254) / 255) * static_cast<uint64_t>(height);
                needed > held)
                return Refused("compressed pixel data of " + std::to_string(held) + " bytes cannot hold " +
                               std::to_string(width) + "x" + std::to_string(height) + " pixels (" +
                               std::to_string(needed) + " bytes at least)");
            break;
        default: return Refused("unsupported compression " + std::to_string(compression));
    }

    SpriteCheck ok;
    ok.ok = true;
    // Both sides are within biggestSide, so narrowing to 32 bits loses nothing. The height is
    // reported as positive even when the rows are stored top first.
    ok.width = static_cast<int32_t>(width);
    ok.height = static_cast<int32_t>(height);
    return ok;
}

}  // namespace zarvo
