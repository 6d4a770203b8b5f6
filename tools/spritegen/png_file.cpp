// libpng reports errors through longjmp; nothing with a destructor lives across the setjmp here.
#include "png_file.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace spritegen {
namespace {

// Writes an RGBA image to a PNG file through libpng. WritePng owns the row table and the file
// handle, and Encode owns the libpng structs, so an error that jumps out of libpng skips no
// cleanup. Encode reports failure as false, and WritePng turns that into an exception once the
// file is closed.
bool Encode(std::FILE* file, const zarvo::art::RgbaImage& image, std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // A libpng error in the calls below returns here with a nonzero value. info is not changed
    // after setjmp, so it can still be used for the cleanup.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width), static_cast<png_uint_32>(image.Height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void WritePng(const std::filesystem::path& path, const zarvo::art::RgbaImage& image) {
    // One pointer per row, four bytes per pixel, pointing into the image without copying it.
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.Height));
    for (int y = 0; y < image.Height; ++y)
        rows[static_cast<std::size_t>(y)] =
            const_cast<png_bytep>(&image.Rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) * 4]);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot create " + path.string());
    const bool encoded = Encode(file, image, rows);
    // Closed even when encoding failed; buffered data that cannot be flushed shows up only here.
    const bool closed = std::fclose(file) == 0;
    if (!encoded || !closed) {
        // Leaves no half-written PNG behind.
        std::remove(path.c_str());
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace spritegen
