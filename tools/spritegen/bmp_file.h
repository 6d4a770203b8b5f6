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
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb& at(int x, int y) { return pixels_[index(x, y)]; }
    const Rgb& at(int x, int y) const { return pixels_[index(x, y)]; }

private:
    std::size_t index(int x, int y) const;
    int width_;
    int height_;
    std::vector<Rgb> pixels_;
};

std::vector<std::uint8_t> EncodeBmp(const Image& image);
// Accepts uncompressed 24-bit files stored bottom-up or top-down; throws std::runtime_error otherwise.
Image DecodeBmp(const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace spritegen
