// 24-bit Windows bitmap images in memory, and their encoding to and from BMP bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace spritegen {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Row-major, top row first, whatever order the file stores its rows in.
class Image {
public:
    Image(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Rgb& At(int x, int y) { return m_pixels[Index(x, y)]; }
    const Rgb& At(int x, int y) const { return m_pixels[Index(x, y)]; }

private:
    std::size_t Index(int x, int y) const;
    int m_width;
    int m_height;
    std::vector<Rgb> m_pixels;
};

std::vector<std::uint8_t> EncodeBmp(const Image& image);
// Accepts uncompressed 24-bit files stored bottom-up or top-down; throws std::runtime_error otherwise.
Image DecodeBmp(const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace spritegen
