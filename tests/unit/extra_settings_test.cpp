// zarvo.cfg as the game takes it: the reader's notes for standard error, refused bindings also in the log.
#include "common/key_names.h"
#include "core/extra_settings.h"
#include "core/key_bindings.h"

#include "game_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zarvo {
namespace {

namespace fs = std::filesystem;

int ScanOf(const char* name) { return KeyByName(name)->Scan; }

class ExtraSettingsFile : public ::testing::Test {
protected:
    void TearDown() override {
        std::error_code ec;
        fs::permissions(file, fs::perms::owner_all, fs::perm_options::add, ec);
    }
    void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    ExtraSettingsLoad Load() { return LoadExtraSettings(file); }

    test::TempFolder folder{"extra"};
    fs::path file = folder / "zarvo.cfg";
};

TEST_F(ExtraSettingsFile, MissingFileMeansTheDefaultsSilently) {
    const ExtraSettingsLoad load = LoadExtraSettings(file);
    EXPECT_EQ(load.Settings, ExtraSettings{});
    EXPECT_TRUE(load.Errors.empty());
    EXPECT_TRUE(load.LogLines.empty());
}

// What the reader left out goes to standard error under the program's name; the rest is read.
TEST_F(ExtraSettingsFile, WhatWasNotTakenIsOneLineEachForStandardError) {
    Write("[Keys]\r\nPlayer1Up = Nope\r\nPlayer2Up = Q\r\n[Pads]\r\nFirstPadPlays = 9\r\nRumble = 0\r\n[Padz]\r\n");
    const ExtraSettingsLoad load = Load();
    EXPECT_EQ(load.Errors, (std::vector<std::string>{
                               "zarvo: zarvo.cfg: line 2: Player1Up = \"Nope\" is not a key name; Up kept",
                               "zarvo: zarvo.cfg: line 5: FirstPadPlays = \"9\" is not 1 or 2; 2 kept",
                               "zarvo: zarvo.cfg: line 7: unknown section \"[Padz]\", ignored with its lines",
                           }));
    EXPECT_TRUE(load.LogLines.empty());
    EXPECT_EQ(load.Settings.Keys[BindingIndex(1, Direction::Up)], Scan::Up);
    EXPECT_EQ(load.Settings.Keys[BindingIndex(2, Direction::Up)], ScanOf("Q"));
    EXPECT_EQ(load.Settings.FirstPadPlays, 2);
    EXPECT_FALSE(load.Settings.Rumble);
}

TEST_F(ExtraSettingsFile, AFileThatCannotBeReadGivesEveryDefaultAndOneLine) {
    fs::create_directories(file);
    const ExtraSettingsLoad load = Load();
    EXPECT_EQ(load.Settings, ExtraSettings{});
    EXPECT_EQ(load.Errors, std::vector<std::string>{"zarvo: zarvo.cfg: not a file, defaults used"});
}

TEST_F(ExtraSettingsFile, RefusedBindingsKeepTheirDefaultsWithALogLine) {
    const auto line = [](const char* name) { return std::string("Keys: ") + name + " refused, default kept"; };
    const struct {
        std::string keys;
        std::vector<std::string> log;
        std::vector<std::pair<size_t, const char*>> kept;  // binding index, key name
    } cases[] = {
        {"Player1Left = Escape", {line("Player1Left")}, {{0, "Left"}}},
        {"Player1Right = tab", {line("Player1Right")}, {{1, "Right"}}},
        {"Player2Up = F11", {line("Player2Up")}, {{6, "W"}}},
        {"Player2Down = Return", {line("Player2Down")}, {{7, "S"}}},
        // A key another binding holds by default: the changed binding gives way.
        {"Player1Left = A", {line("Player1Left")}, {{0, "Left"}, {4, "A"}}},
        {"Player2Down = Up", {line("Player2Down")}, {{2, "Up"}, {7, "S"}}},
        // Two changed bindings on one key: the later one gives way.
        {"Player1Left = Q\r\nPlayer2Right = q", {line("Player2Right")}, {{0, "Q"}, {5, "D"}}},
        // Swapped keys are all bound once.
        {"Player1Left = A\r\nPlayer2Left = Left", {}, {{0, "A"}, {4, "Left"}}},
        // A refusal that brings back a default another binding took: that one gives way too.
        {"Player1Left = A\r\nPlayer2Left = Return",
         {line("Player1Left"), line("Player2Left")},
         {{0, "Left"}, {4, "A"}}},
        // Keypad Enter is a key like any other; only the main Enter is the window's.
        {"Player1Down = Keypad Enter", {}, {{3, "Keypad Enter"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Write("[Keys]\r\n" + c.keys + "\r\n");
        const ExtraSettingsLoad load = Load();
        // Each refusal is said on standard error too, where a normal start shows it.
        EXPECT_EQ(load.Errors.size(), c.log.size());
        EXPECT_EQ(load.LogLines, c.log);
        for (const auto& [index, name] : c.kept) EXPECT_EQ(load.Settings.Keys[index], ScanOf(name)) << index;
    }
}

}  // namespace
}  // namespace zarvo
