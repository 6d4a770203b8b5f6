// Hand-written BMP encoding so the generator and its test need no image library.
#include "bmp_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace spritegen {
namespace {

// Converts between an Image, held top row first as RGB, and the bytes of a 24-bit BMP, normally
// bottom row first as BGR. EncodeBmp appends the two headers and then the padded rows; DecodeBmp
// checks the header fields and the data length before it builds an image. Both take the row length
// from RowStride, so padding is worked out in one place. File access is kept apart and deals only
// in bytes.
constexpr std::uint32_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint32_t PixelOffset = FileHeaderSize + InfoHeaderSize;
constexpr std::int32_t PixelsPerMetre = 2835;  // 72 dpi, what paint programs write

// BMP rows are padded to a multiple of four bytes. Width 5 needs 15 bytes: 15 + 3 = 18, and
// clearing the low two bits gives 16.
std::uint32_t RowStride(int width) { return (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u; }

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xff));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xff));
}

// Reads a little-endian field of up to four bytes. The bounds check comes first, so a short file
// throws instead of being read past its end.
std::uint32_t Get(const std::vector<std::uint8_t>& in, std::size_t at, std::size_t bytes) {
    if (at + bytes > in.size()) throw std::runtime_error("bitmap header is cut short");
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
    return v;
}

void PutHeaders(std::vector<std::uint8_t>& out, const Image& image) {
    // Includes row padding, since both size fields below count the bytes as stored.
    const std::uint32_t pixelBytes = RowStride(image.Width()) * static_cast<std::uint32_t>(image.Height());
    out.push_back('B');
    out.push_back('M');
    Put32(out, PixelOffset + pixelBytes);
    Put32(out, 0);  // two reserved words
    Put32(out, PixelOffset);
    Put32(out, InfoHeaderSize);
    Put32(out, static_cast<std::uint32_t>(image.Width()));
    Put32(out, static_cast<std::uint32_t>(image.Height()));  // positive: rows stored bottom-up
    Put16(out, 1);                                           // planes
    Put16(out, 24);                                          // bits per pixel
    Put32(out, 0);                                           // no compression
    Put32(out, pixelBytes);
    Put32(out, PixelsPerMetre);
    Put32(out, PixelsPerMetre);
    Put32(out, 0);  // colours used
    Put32(out, 0);  // important colours
}

}  // namespace

Image::Image(int width, int height) : m_width(width), m_height(height) {
    // Must run before the resize, where a negative size cast to size_t would become enormous.
    if (width <= 0 || height <= 0) throw std::invalid_argument("image size must be positive");
    m_pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

// At goes through here, so a bad coordinate throws instead of landing in a neighbouring row. In an
// image 10 wide, (3, 2) is index 23.
std::size_t Image::Index(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) throw std::out_of_range("pixel outside the image");
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
}

std::vector<std::uint8_t> EncodeBmp(const Image& image) {
    std::vector<std::uint8_t> out;
    PutHeaders(out, image);
    const std::uint32_t padding = RowStride(image.Width()) - static_cast<std::uint32_t>(image.Width()) * 3;
    // The positive height in the header promises the bottom row first, so the walk runs upwards.
    for (int y = image.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Rgb& p = image.At(x, y);
            out.insert(out.end(), {p.b, p.g, p.r});
        }
        out.insert(out.end(), padding, 0);
    }
    return out;
}

Image DecodeBmp(const std::vector<std::uint8_t>& bytes) {
    if (Get(bytes, 0, 2) != ('B' | ('M' << 8))) throw std::runtime_error("not a bitmap file");
    const std::uint32_t offset = Get(bytes, 10, 4);
    // Longer info headers pass as well: the fields used here lie in the first 40 bytes, and the
    // pixels are found through offset.
    if (Get(bytes, 14, 4) < InfoHeaderSize) throw std::runtime_error("unsupported bitmap header");
    const auto width = static_cast<std::int32_t>(Get(bytes, 18, 4));
    const auto storedHeight = static_cast<std::int32_t>(Get(bytes, 22, 4));
    if (Get(bytes, 28, 2) != 24 || Get(bytes, 30, 4) != 0)
        throw std::runtime_error("only plain 24-bit bitmaps are read");
    // These limits also keep the negation below and the 32-bit arithmetic in RowStride from
    // overflowing.
    if (width <= 0 || storedHeight == 0 || width > 65535 || storedHeight > 65535 || storedHeight < -65535)
        throw std::runtime_error("implausible bitmap size");
    const bool bottomUp = storedHeight > 0;
    const int height = bottomUp ? storedHeight : -storedHeight;
    const std::size_t stride = RowStride(width);
    // Checked once for all rows, padding of the last one included, so the loops can index bytes
    // directly.
    if (offset + stride * static_cast<std::size_t>(height) > bytes.size())
        throw std::runtime_error("bitmap pixels are cut short");
    Image image(width, height);
    for (int row = 0; row < height; ++row) {
        // With height 3, stored row 0 is y 2 when bottom-up and y 0 when top-down.
        const int y = bottomUp ? height - 1 - row : row;
        const std::size_t start = offset + stride * static_cast<std::size_t>(row);
        for (int x = 0; x < width; ++x) {
            const std::size_t at = start + static_cast<std::size_t>(x) * 3;
            image.At(x, y) = Rgb{bytes[at + 2], bytes[at + 1], bytes[at]};
        }
    }
    return image;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails this late still shows in the check below.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace spritegen
