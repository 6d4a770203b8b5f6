// The key table's names are SDL's own: each one round-trips through SDL's scancode lookups, in any case.
#include "common/key_names.h"
#include "sdl_keyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvo {
namespace {

TEST(KeyNamesOfSdl, EveryNameIsSpelledAsSdlSpellsIt) {
    for (const KeyName& k : AllKeyNames()) {
        const std::string name(k.SdlName);
        SCOPED_TRACE(name);
        const SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
        ASSERT_NE(code, SDL_SCANCODE_UNKNOWN);
        EXPECT_EQ(std::string(SDL_GetScancodeName(code)), name);
        std::string lower = name;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        EXPECT_EQ(SDL_GetScancodeFromName(lower.c_str()), code);
    }
}

// The table matches a text exactly when SDL does: whole names, ASCII case ignored.
TEST(KeyNamesOfSdl, LookupAgreesWithSdlOnOddTexts) {
    std::vector<std::string> probes = {"",      " ",      "Left ",    " Left",   "Lef",       "Enter",
                                       "ENTER", "return", "KEYPAD 1", "keypad1", "left_ctrl", "LEFT CTRL",
                                       "esc",   "F 1",    "\\\\",     "a"};
    for (const KeyName& k : AllKeyNames()) {
        std::string upper(k.SdlName);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        probes.push_back(upper);
        probes.push_back(std::string(k.SdlName) + "x");
    }
    for (const std::string& probe : probes) {
        SCOPED_TRACE("\"" + probe + "\"");
        const SDL_Scancode sdl = SDL_GetScancodeFromName(probe.c_str());
        const KeyName* ours = KeyByName(probe);
        if (ours != nullptr) {
            EXPECT_EQ(sdl, SDL_GetScancodeFromName(std::string(ours->SdlName).c_str()));
        } else if (sdl != SDL_SCANCODE_UNKNOWN) {
            EXPECT_EQ(KeyByName(SDL_GetScancodeName(sdl)), nullptr) << "SDL knows it as " << SDL_GetScancodeName(sdl);
        }
    }
}

// The SDL keyboard's own table and this one give every key they share the same scan code.
TEST(KeyNamesOfSdl, ScanCodesAgreeWithTheSdlKeyboard) {
    int shared = 0;
    for (int code = 1; code < SDL_NUM_SCANCODES; ++code) {
        const int scan = sdl::ScanCodeFor(static_cast<SDL_Scancode>(code));
        if (scan == 0) continue;
        const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
        SCOPED_TRACE(name);
        const KeyName* k = KeyByName(name);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->Scan, scan);
        ++shared;
    }
    EXPECT_GE(shared, 90);
}

}  // namespace
}  // namespace zarvo
