// Sheets the headless driver must refuse as the game does: a header that promises more than its file holds.
#include "sim_harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace zarvo::test {
namespace {

std::vector<char> Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::filesystem::path& file, const std::vector<char>& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Whether every menu button of the first frame was drawn, and how many blits there were.
std::pair<bool, size_t> ButtonsDrawn(const ProgramFolder& folder) {
    bool all = true;
    size_t blits = 0;
    for (const auto& d : RunSim(folder, "frames 1\ndraws\n").Draws())
        if (d.Str("op") == "blit" && d.Str("sheet") == "buttons") {
            ++blits;
            all = all && d.Flag("drawn");
        }
    return {all, blits};
}

TEST(SpriteSheets, AFileShorterThanItsHeaderPromisesIsNotLoaded) {
    ProgramFolder folder;
    const auto buttons = folder.Path() / "kestrum" / "graph" / "buttons.bmp";
    EXPECT_EQ(ButtonsDrawn(folder), std::make_pair(true, size_t{5}));

    const std::vector<char> shipped = Bytes(buttons);
    const std::vector<char> cuts[] = {
        std::vector<char>(shipped.begin(), shipped.begin() + 54),  // header only
        std::vector<char>(shipped.begin(), shipped.end() - 1),     // one byte short
    };
    for (const auto& cut : cuts) {
        Write(buttons, cut);
        EXPECT_EQ(ButtonsDrawn(folder), std::make_pair(false, size_t{5})) << cut.size() << " bytes";
    }
}

}  // namespace
}  // namespace zarvo::test
