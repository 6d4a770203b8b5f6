// BMP files with whatever header a test wants, valid or not: nothing is checked, so a header can promise more
// than its file holds. The defaults make a valid 4x4, 24-bit sheet stored bottom-up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace zarvo::test {

struct BmpHeader {
    int64_t width = 4, height = 4;  // a negative height is a picture stored top row first
    uint32_t bits = 24;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    uint32_t headerSize = 40;     // 12: the OS/2 core header, 16-bit sides and no compression
    int64_t dataBytes = -1;       // bytes after the headers; -1: exactly what the rows need
    uint32_t dataOffset = 0;      // 0: straight after the headers
    std::vector<uint8_t> tail{};  // the file's last bytes, written over the filler (a compressed stream's end)
};

// A row of a table of crafted files: what the trace calls it and how its header differs from a valid sheet.
struct NamedBmp {
    const char* name;
    BmpHeader header;
};

inline void PutLittleEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, size_t count) {
    for (size_t i = 0; i < count; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Rows are padded to four bytes. A side that is not positive needs no bytes.
inline int64_t BmpPixelBytes(int64_t width, int64_t height, uint32_t bits) {
    const int64_t rows = height < 0 ? -height : height;
    if (width <= 0) return 0;
    return (width * bits + 31) / 32 * 4 * rows;
}

inline std::vector<uint8_t> CraftedBmp(const BmpHeader& h) {
    constexpr size_t FileHeaderSize = 14;
    const size_t headers = FileHeaderSize + h.headerSize;
    std::vector<uint8_t> b(headers, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLittleEndian(b, 10, h.dataOffset ? h.dataOffset : static_cast<uint32_t>(headers), 4);
    PutLittleEndian(b, 14, h.headerSize, 4);
    if (h.headerSize == 12) {
        PutLittleEndian(b, 18, static_cast<uint32_t>(h.width), 2);
        PutLittleEndian(b, 20, static_cast<uint32_t>(h.height), 2);
        PutLittleEndian(b, 22, 1, 2);  // planes
        PutLittleEndian(b, 24, h.bits, 2);
    } else {
        PutLittleEndian(b, 18, static_cast<uint32_t>(h.width), 4);
        PutLittleEndian(b, 22, static_cast<uint32_t>(h.height), 4);
        PutLittleEndian(b, 26, 1, 2);  // planes
        PutLittleEndian(b, 28, h.bits, 2);
        PutLittleEndian(b, 30, h.compression, 4);
        PutLittleEndian(b, 34, h.imageSize, 4);
    }
    const int64_t data = h.dataBytes >= 0 ? h.dataBytes : BmpPixelBytes(h.width, h.height, h.bits);
    b.resize(headers + static_cast<size_t>(data), 0x55);
    if (h.tail.size() <= b.size() - headers)
        std::copy(h.tail.begin(), h.tail.end(), b.end() - static_cast<std::ptrdiff_t>(h.tail.size()));
    PutLittleEndian(b, 2, static_cast<uint32_t>(b.size()), 4);
    return b;
}

inline void WriteCraftedBmp(const std::filesystem::path& file, const BmpHeader& h) {
    const std::vector<uint8_t> bytes = CraftedBmp(h);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace zarvo::test
