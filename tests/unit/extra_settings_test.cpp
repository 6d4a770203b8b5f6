// zarvo.cfg: defaults for what is missing, one error line for what cannot be read, refused bindings logged.
#include "common/key_names.h"
#include "core/extra_settings.h"

#include "game_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Writes small zarvo.cfg files into a temporary folder, loads them and compares the result as a
// whole: the settings, the error lines and the log lines. The two kinds of line are kept apart: a
// value that cannot be read gives an error, while a readable key that may not be bound gives a log
// line. In both cases the default stays. Expected bindings are written as key names and turned
// into scan codes here, so a name must be one that KeyByName knows, because its result is used
// unchecked.
int ScanOf(const char* name) { return KeyByName(name)->Scan; }

class ExtraSettingsFile : public ::testing::Test {
protected:
    // One test takes all rights from the file, so the owner's are given back here, while the
    // folder member still exists. The error code overload keeps tests that wrote no file from
    // failing.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(file, fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The stream is a temporary, so the text is flushed and the file closed before the statement
    // ends and Load can read it. Each call replaces the earlier content, and binary mode keeps the
    // line ends as written.
    void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    ExtraSettingsLoad Load() { return LoadExtraSettings(file); }

    test::TempFolder folder{"extra"};
    // Built from folder, so it has to be declared after it.
    fs::path file = folder / "zarvo.cfg";
};

TEST_F(ExtraSettingsFile, MissingFileFolderOrKeysMeanTheDefaultsSilently) {
    const ExtraSettings defaults;
    EXPECT_EQ(defaults.Keys.Scan, DefaultBindingScans);
    EXPECT_EQ(defaults.FirstPadPlays, 2);
    EXPECT_TRUE(defaults.Rumble);
    EXPECT_FALSE(defaults.Windowed);
    EXPECT_EQ(defaults.MaxFrameRate, 0);
    EXPECT_EQ(defaults.Volume, 80);

    for (const fs::path& missing : {file, folder / "no" / "zarvo.cfg"}) {
        const ExtraSettingsLoad load = LoadExtraSettings(missing);
        EXPECT_EQ(load.Settings, defaults);
        EXPECT_TRUE(load.Errors.empty());
        EXPECT_TRUE(load.LogLines.empty());
    }
    // Rumble = 0 differs from the default, so a key taken from the wrong place would show. It is
    // ignored under another section, before any section, in lower case, and under a section name
    // with spaces inside the brackets.
    for (const char* text : {"", "\r\n", "[Keys]\r\n", "[Other]\r\nRumble = 0\r\n", "Rumble = 0\r\n[Pads]\r\n",
                             "[Pads]\r\nrumble = 0\r\n[ Pads ]\r\nRumble = 0\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        Write(text);
        const ExtraSettingsLoad load = Load();
        EXPECT_EQ(load.Settings, defaults);
        EXPECT_TRUE(load.Errors.empty());
        EXPECT_TRUE(load.LogLines.empty());
    }
}

TEST_F(ExtraSettingsFile, EveryKeyRead) {
    // Every value here differs from its default. Key names are matched without regard to case or
    // surrounding spaces. Player 2 can have the arrow keys because player 1, who holds them by
    // default, moves to the keypad in the same file.
    Write("[Keys]\r\n"
          "Player1Left = Keypad 4\r\n"
          "Player1Right = keypad 6\r\n"
          "Player1Up = KEYPAD 8\r\n"
          "Player1Down =  Keypad 5  \r\n"
          "Player2Left = Left\r\n"
          "Player2Right = Right\r\n"
          "Player2Up = Up\r\n"
          "Player2Down = Down\r\n"
          "[Pads]\r\n"
          "FirstPadPlays = 1\r\n"
          "Rumble = 0\r\n"
          "[Display]\r\n"
          "Windowed = 1\r\n"
          "MaxFrameRate = 144\r\n"
          "[Sound]\r\n"
          "Volume = 35");  // no line end on the last line
    const ExtraSettingsLoad load = Load();
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(load.Errors.empty()) << load.Errors.front();
    EXPECT_TRUE(load.LogLines.empty());
    // Bindings are stored as left, right, up, down for player 1 at 0 to 3, then the same for
    // player 2 at 4 to 7.
    const std::array<int, BindingCount> expected = {ScanOf("Keypad 4"), ScanOf("Keypad 6"), ScanOf("Keypad 8"),
                                                    ScanOf("Keypad 5"), Scan::Left,         Scan::Right,
                                                    Scan::Up,           Scan::Down};
    EXPECT_EQ(load.Settings.Keys.Scan, expected);
    EXPECT_EQ(load.Settings.FirstPadPlays, 1);
    EXPECT_FALSE(load.Settings.Rumble);
    EXPECT_TRUE(load.Settings.Windowed);
    EXPECT_EQ(load.Settings.MaxFrameRate, 144);
    EXPECT_EQ(load.Settings.Volume, 35);
}

TEST_F(ExtraSettingsFile, AValueThatCannotBeReadKeepsItsDefaultWithOneLine) {
    // Text that is no whole number and a number out of range get different wording, and
    // 99999999999 counts as the first kind. An equals sign with nothing after it reads as no
    // value, but one followed by a space reads as an empty value.
    const struct {
        std::string lines;
        std::string error;
    } cases[] = {
        {"[Pads]\r\nFirstPadPlays = 3", "zarvo: zarvo.cfg: FirstPadPlays = \"3\" is not 1 or 2; 2 kept"},
        {"[Pads]\r\nFirstPadPlays = 0", "zarvo: zarvo.cfg: FirstPadPlays = \"0\" is not 1 or 2; 2 kept"},
        {"[Pads]\r\nFirstPadPlays = two", "zarvo: zarvo.cfg: FirstPadPlays = \"two\" is not a whole number; 2 kept"},
        {"[Pads]\r\nFirstPadPlays = 1.5", "zarvo: zarvo.cfg: FirstPadPlays = \"1.5\" is not a whole number; 2 kept"},
        {"[Pads]\r\nFirstPadPlays = ", "zarvo: zarvo.cfg: FirstPadPlays = \"\" is not a whole number; 2 kept"},
        {"[Pads]\r\nRumble = 2", "zarvo: zarvo.cfg: Rumble = \"2\" is not 0 or 1; 1 kept"},
        {"[Pads]\r\nRumble=", "zarvo: zarvo.cfg: Rumble has no value; 1 kept"},
        {"[Display]\r\nWindowed = yes", "zarvo: zarvo.cfg: Windowed = \"yes\" is not a whole number; 0 kept"},
        {"[Display]\r\nWindowed = -1", "zarvo: zarvo.cfg: Windowed = \"-1\" is not 0 or 1; 0 kept"},
        {"[Display]\r\nMaxFrameRate = 29", "zarvo: zarvo.cfg: MaxFrameRate = \"29\" is not 0 or 30..1000; 0 kept"},
        {"[Display]\r\nMaxFrameRate = 1001", "zarvo: zarvo.cfg: MaxFrameRate = \"1001\" is not 0 or 30..1000; 0 kept"},
        {"[Display]\r\nMaxFrameRate = 99999999999",
         "zarvo: zarvo.cfg: MaxFrameRate = \"99999999999\" is not a whole number; 0 kept"},
        {"[Sound]\r\nVolume = 101", "zarvo: zarvo.cfg: Volume = \"101\" is not 0..100; 80 kept"},
        {"[Sound]\r\nVolume = -1", "zarvo: zarvo.cfg: Volume = \"-1\" is not 0..100; 80 kept"},
        {"[Sound]\r\nVolume = loud", "zarvo: zarvo.cfg: Volume = \"loud\" is not a whole number; 80 kept"},
        {"[Keys]\r\nPlayer1Left = Enter", "zarvo: zarvo.cfg: Player1Left = \"Enter\" is not a key name; Left kept"},
        {"[Keys]\r\nPlayer2Down = ", "zarvo: zarvo.cfg: Player2Down = \"\" is not a key name; S kept"},
        {"[Keys]\r\nPlayer2Up = F20", "zarvo: zarvo.cfg: Player2Up = \"F20\" is not a key name; W kept"},
    };
    const ExtraSettings defaults;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Write(c.lines + "\r\n");
        const ExtraSettingsLoad load = Load();
        // Comparing all settings shows that the bad value left the other keys alone too.
        EXPECT_EQ(load.Settings, defaults);
        ASSERT_EQ(load.Errors.size(), 1u);
        EXPECT_EQ(load.Errors[0], c.error);
        EXPECT_TRUE(load.LogLines.empty());
    }
}

TEST_F(ExtraSettingsFile, GoodValuesAtTheEdgesOfTheirRanges) {
    // 30 and 1000 are the inclusive ends of the range, and 0 is accepted apart from it. A plus
    // sign and surrounding spaces are allowed. Only the first pair spells out its type; the others
    // take it from there.
    for (const auto& [text, rate] : {std::pair{"30", 30}, {"1000", 1000}, {"0", 0}, {" +60 ", 60}}) {
        Write(std::string("[Display]\r\nMaxFrameRate = ") + text + "\r\n");
        const ExtraSettingsLoad load = Load();
        EXPECT_TRUE(load.Errors.empty()) << text;
        EXPECT_EQ(load.Settings.MaxFrameRate, rate);
    }
    for (const auto& [text, volume] : {std::pair{"0", 0}, {"100", 100}, {"1", 1}}) {
        Write(std::string("[Sound]\r\nVolume = ") + text + "\r\n");
        const ExtraSettingsLoad load = Load();
        EXPECT_TRUE(load.Errors.empty()) << text;
        EXPECT_EQ(load.Settings.Volume, volume);
    }
}

TEST_F(ExtraSettingsFile, FaultsAreEachReportedAndTheRestIsRead) {
    Write("[Keys]\r\nPlayer1Up = Nope\r\nPlayer2Up = Q\r\n[Pads]\r\nFirstPadPlays = 9\r\nRumble = 0\r\n");
    const ExtraSettingsLoad load = Load();
    // The two faults are the key name Nope and the pad number 9. Rumble follows the bad pad number
    // in the same section and is still read, so a fault ends neither the section nor the file.
    EXPECT_EQ(load.Errors.size(), 2u);
    EXPECT_EQ(load.Settings.Keys.Scan[BindingIndex(1, Direction::Up)], Scan::Up);
    EXPECT_EQ(load.Settings.Keys.Scan[BindingIndex(2, Direction::Up)], ScanOf("Q"));
    EXPECT_EQ(load.Settings.FirstPadPlays, 2);
    EXPECT_FALSE(load.Settings.Rumble);
}

TEST_F(ExtraSettingsFile, AFolderInPlaceOfTheFileGivesEveryDefaultAndOneLine) {
    fs::create_directories(file);
    const ExtraSettingsLoad load = Load();
    EXPECT_EQ(load.Settings, ExtraSettings{});
    // Unlike a missing file, which is silent, something present but unusable is reported.
    ASSERT_EQ(load.Errors.size(), 1u);
    EXPECT_EQ(load.Errors[0], "zarvo: zarvo.cfg: not a file, defaults used");
}

TEST_F(ExtraSettingsFile, AFileWithoutReadRightsGivesEveryDefaultAndOneLine) {
    Write("[Pads]\r\nRumble = 0\r\n");
    fs::permissions(file, fs::perms::none);
    // A user such as root opens the file whatever its mode, so the failure cannot be produced
    // there. TearDown still runs after the skip.
    if (std::ifstream(file).is_open()) GTEST_SKIP() << "running with rights that read any file";
    const ExtraSettingsLoad load = Load();
    // The file asks for Rumble = 0, so getting the default back shows that nothing was taken from
    // it.
    EXPECT_EQ(load.Settings, ExtraSettings{});
    ASSERT_EQ(load.Errors.size(), 1u);
    EXPECT_EQ(load.Errors[0], "zarvo: zarvo.cfg: Path/File access error, defaults used");
}

TEST_F(ExtraSettingsFile, RefusedBindingsKeepTheirDefaultsWithALogLine) {
    const auto line = [](const char* name) { return std::string("Keys: ") + name + " refused, default kept"; };
    // Conflicts are judged on the finished set of bindings, not line by line, which is why a swap
    // passes. In the chained case player 2's Return is refused and its default A comes back;
    // player 1 had taken A, so it falls back to Left.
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
        EXPECT_TRUE(load.Errors.empty());
        // The lines come in binding order: in the chained case Player1Left is listed first
        // although Player2Left's refusal caused it.
        EXPECT_EQ(load.LogLines, c.log);
        for (const auto& [index, name] : c.kept) EXPECT_EQ(load.Settings.Keys.Scan[index], ScanOf(name)) << index;
    }
}

}  // namespace
}  // namespace zarvo
