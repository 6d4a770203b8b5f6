// Hand-written BMP encoding so the generator and its test need no image library.
#include "bmp_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace spritegen {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;
constexpr std::int32_t kPixelsPerMetre = 2835;  // 72 dpi, what paint programs write

std::uint32_t RowStride(int width) { return (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u; }

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xff));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xff));
}

std::uint32_t Get(const std::vector<std::uint8_t>& in, std::size_t at, std::size_t bytes) {
    if (at + bytes > in.size()) throw std::runtime_error("bitmap header is cut short");
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
    return v;
}

void PutHeaders(std::vector<std::uint8_t>& out, const Image& image) {
    const std::uint32_t pixel_bytes = RowStride(image.width()) * static_cast<std::uint32_t>(image.height());
    out.push_back('B');
    out.push_back('M');
    Put32(out, kPixelOffset + pixel_bytes);
    Put32(out, 0);  // two reserved words
    Put32(out, kPixelOffset);
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<std::uint32_t>(image.width()));
    Put32(out, static_cast<std::uint32_t>(image.height()));  // positive: rows stored bottom-up
    Put16(out, 1);                                           // planes
    Put16(out, 24);                                          // bits per pixel
    Put32(out, 0);                                           // no compression
    Put32(out, pixel_bytes);
    Put32(out, kPixelsPerMetre);
    Put32(out, kPixelsPerMetre);
    Put32(out, 0);  // colours used
    Put32(out, 0);  // important colours
}

}  // namespace

Image::Image(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("image size must be positive");
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

std::size_t Image::index(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside the image");
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
}

std::vector<std::uint8_t> EncodeBmp(const Image& image) {
    std::vector<std::uint8_t> out;
    PutHeaders(out, image);
    const std::uint32_t padding = RowStride(image.width()) - static_cast<std::uint32_t>(image.width()) * 3;
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            const Rgb& p = image.at(x, y);
            out.insert(out.end(), {p.b, p.g, p.r});
        }
        out.insert(out.end(), padding, 0);
    }
    return out;
}

Image DecodeBmp(const std::vector<std::uint8_t>& bytes) {
    if (Get(bytes, 0, 2) != ('B' | ('M' << 8))) throw std::runtime_error("not a bitmap file");
    const std::uint32_t offset = Get(bytes, 10, 4);
    if (Get(bytes, 14, 4) < kInfoHeaderSize) throw std::runtime_error("unsupported bitmap header");
    const auto width = static_cast<std::int32_t>(Get(bytes, 18, 4));
    const auto stored_height = static_cast<std::int32_t>(Get(bytes, 22, 4));
    if (Get(bytes, 28, 2) != 24 || Get(bytes, 30, 4) != 0)
        throw std::runtime_error("only plain 24-bit bitmaps are read");
    if (width <= 0 || stored_height == 0 || width > 65535 || stored_height > 65535 || stored_height < -65535)
        throw std::runtime_error("implausible bitmap size");
    const bool bottom_up = stored_height > 0;
    const int height = bottom_up ? stored_height : -stored_height;
    const std::size_t stride = RowStride(width);
    if (offset + stride * static_cast<std::size_t>(height) > bytes.size())
        throw std::runtime_error("bitmap pixels are cut short");
    Image image(width, height);
    for (int row = 0; row < height; ++row) {
        const int y = bottom_up ? height - 1 - row : row;
        const std::size_t start = offset + stride * static_cast<std::size_t>(row);
        for (int x = 0; x < width; ++x) {
            const std::size_t at = start + static_cast<std::size_t>(x) * 3;
            image.at(x, y) = Rgb{bytes[at + 2], bytes[at + 1], bytes[at]};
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
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace spritegen
