// zarvo-spritegen OUTDIR: writes balls.bmp, buttons.bmp and cursor.bmp into OUTDIR.
#include <exception>
#include <filesystem>
#include <iostream>

#include "bmp_file.h"
#include "sprites.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zarvo-spritegen OUTDIR\n";
    return 2;
  }
  try {
    const std::filesystem::path out_dir = argv[1];
    std::filesystem::create_directories(out_dir);
    for (const auto& sheet : spritegen::DrawAllSheets())
      spritegen::WriteFileBytes(out_dir / sheet.file_name, spritegen::EncodeBmp(sheet.image));
  } catch (const std::exception& e) {
    std::cerr << "zarvo-spritegen: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
