// zarvo-spritegen OUTDIR: writes balls.bmp, buttons.bmp and cursor.bmp into OUTDIR.
// zarvo-spritegen --icons OUTDIR: writes the application icon as OUTDIR/NxN/apps/zarvo.png, hicolor style.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "bmp_file.h"
#include "art/app_icon_art.h"
#include "png_file.h"
#include "sprites.h"

namespace {

// Command-line front end for the drawing code: one argument writes the sprite sheets as BMP files,
// --icons writes one PNG for each icon size. Target directories are created before anything is
// written into them. Both paths run inside the try block in main, so a standard exception becomes
// a message and exit code 1, while wrong arguments give 2.
void WriteIcons(const std::filesystem::path& outDir) {
    for (const int size : zarvo::art::IconSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        std::filesystem::create_directories(outDir / name / "apps");
        spritegen::WritePng(outDir / name / "apps" / "zarvo.png", zarvo::art::DrawIcon(size));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // argc is tested first, so argv[1] is read only when it exists.
    const bool icons = argc == 3 && std::string(argv[1]) == "--icons";
    if (argc != 2 && !icons) {
        std::cerr << "usage: zarvo-spritegen OUTDIR | zarvo-spritegen --icons OUTDIR\n";
        return 2;
    }
    try {
        if (icons) {
            WriteIcons(argv[2]);
            return 0;
        }
        const std::filesystem::path outDir = argv[1];
        std::filesystem::create_directories(outDir);
        for (const auto& sheet : spritegen::DrawAllSheets())
            spritegen::WriteFileBytes(outDir / sheet.fileName, spritegen::EncodeBmp(sheet.image));
    } catch (const std::exception& e) {
        std::cerr << "zarvo-spritegen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
