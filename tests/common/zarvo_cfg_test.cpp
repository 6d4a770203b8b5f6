// The reader of zarvo.cfg that both programs use: what it takes, what it leaves out, and how it says so.
#include "common/zarvo_cfg.h"

#include "common/key_names.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Feeds texts in the form of zarvo.cfg to ReadExtraSettings and checks both parts of its answer:
// the settings that result, and the notes that name by line number what was ignored, refused or
// changed. Notes are compared whole, so their wording, order and number are held fixed. The eight
// bindings run left, right, up, down for player 1 and then for player 2, and Keys, UnknownKeyNames
// and Refused share those indexes. Later tests hold the file reader, the saved entries and the
// quoting helpers to the same rules. ScanOf dereferences its lookup, so it may be given known key
// names only.
int ScanOf(const char* name) { return KeyByName(name)->Scan; }

TEST(ZarvoCfg, EveryKeyOfEverySection) {
    // Mixes CR LF, LF and CR line ends, letter case in key names, blanks and tabs around values,
    // and a plus sign. None of these may cause a note.
    const ExtraSettingsRead read = ReadExtraSettings(
        "[Keys]\r\nPlayer1Left = Keypad 4\r\nPlayer1Right = keypad 6\r\nPlayer1Up=KEYPAD 8\r\n"
        "Player1Down \t=  Keypad 5 \t\r\nPlayer2Left = Left\r\nPlayer2Right = Right\r\nPlayer2Up = Up\r\n"
        "Player2Down = Down\r\n\r\n[Pads]\nFirstPadPlays = 1\nRumble = 0\n[Display]\rWindowed = 1\r"
        "MaxFrameRate = +144\r[Sound]\r\nVolume = 0\r\n[Replays]\r\nKeep = 1000\r\n[Net]\r\nInputDelay = 10\r\n"
        "MaxRollback = 4\r\nRollback = 0");  // no line end on the last line
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(read.Notes.empty()) << read.Notes.front();
    const BindingScans keys = {ScanOf("Keypad 4"), ScanOf("Keypad 6"), ScanOf("Keypad 8"), ScanOf("Keypad 5"),
                               ScanOf("Left"),     ScanOf("Right"),    ScanOf("Up"),       ScanOf("Down")};
    // The values set below differ from their defaults, so a key that was passed over would show in
    // the comparison.
    ExtraSettings expected;
    expected.Keys = keys;
    expected.FirstPadPlays = 1;
    expected.Rumble = false;
    expected.Windowed = true;
    expected.MaxFrameRate = 144;
    expected.Volume = 0;
    expected.KeepReplays = 1000;
    expected.InputDelay = 10;
    expected.MaxRollback = 4;
    expected.Rollback = false;
    EXPECT_EQ(read.Settings, expected);
}

TEST(ZarvoCfg, DefaultsWithoutTheKeys) {
    // The defaults are spelled out here because other tests compare with ExtraSettings{} and would
    // not notice a changed default.
    const ExtraSettings defaults;
    EXPECT_EQ(defaults.Keys, DefaultBindingScans);
    EXPECT_EQ(defaults.FirstPadPlays, 2);
    EXPECT_TRUE(defaults.Rumble);
    EXPECT_FALSE(defaults.Windowed);
    EXPECT_EQ(defaults.MaxFrameRate, 0);
    EXPECT_EQ(defaults.Volume, 80);
    EXPECT_EQ(defaults.KeepReplays, 20);
    EXPECT_EQ(defaults.InputDelay, 1);
    EXPECT_EQ(defaults.MaxRollback, 12);
    EXPECT_TRUE(defaults.Rollback);
    // Empty lines, lines of blanks and tabs, and sections without keys are all quiet.
    for (const char* text : {"", "\r\n", "  \t\n", "[Keys]\r\n[Pads]\n[Display]\n[Sound]\n[Replays]\n[Net]\n"}) {
        const ExtraSettingsRead read = ReadExtraSettings(text);
        EXPECT_EQ(read.Settings, defaults) << text;
        EXPECT_TRUE(read.Notes.empty()) << text;
        EXPECT_TRUE(read.Refused.empty()) << text;
    }
}

// The pad, window and cap rules of the shared table and the table's own ranges agree.
TEST(ZarvoCfg, TheTableKeepsTheSharedRanges) {
    for (const NumberSetting& s : NumberSettings()) {
        SCOPED_TRACE(std::string(s.Key));
        bool (*allowed)(int32_t) = nullptr;
        if (s.Key == "FirstPadPlays") allowed = AllowedFirstPadPlays;
        if (s.Key == "Rumble" || s.Key == "Windowed" || s.Key == "Rollback") allowed = AllowedSwitch;
        if (s.Key == "MaxFrameRate") allowed = AllowedFrameRate;
        // A setting with no shared rule has nothing to be compared with and is left out.
        if (!allowed) continue;
        // The range goes two past either end of 0..1000, so the edges are tested from both sides.
        // For MaxFrameRate, 0 is allowed through AlsoZero although it lies below Lowest.
        for (int32_t n = -2; n <= 1002; ++n)
            EXPECT_EQ(allowed(n), (n >= s.Lowest && n <= s.Highest) || (s.AlsoZero && n == 0)) << n;
    }
}

// The whole rest of the line is the value, so "1 ; on" is not read as 1. A number too large for 32
// bits gets the same wording as a text. The note ends with the value that stays in force, switches
// being shown as 0 or 1.
TEST(ZarvoCfg, AValueThatCannotBeTakenKeepsItsDefaultWithOneNote) {
    const struct {
        std::string lines;
        std::string note;
    } cases[] = {
        {"[Pads]\nFirstPadPlays = 3", "line 2: FirstPadPlays = \"3\" is not 1 or 2; 2 kept"},
        {"[Pads]\nFirstPadPlays = two", "line 2: FirstPadPlays = \"two\" is not a whole number; 2 kept"},
        {"[Pads]\nFirstPadPlays = 1.5", "line 2: FirstPadPlays = \"1.5\" is not a whole number; 2 kept"},
        {"[Pads]\n\nRumble =", "line 3: Rumble = \"\" is not a whole number; 1 kept"},
        {"[Pads]\nRumble = 1 ; on", "line 2: Rumble = \"1 ; on\" is not a whole number; 1 kept"},
        {"[Display]\nWindowed = -1", "line 2: Windowed = \"-1\" is not 0 or 1; 0 kept"},
        {"[Display]\nMaxFrameRate = 29", "line 2: MaxFrameRate = \"29\" is not 0 or 40..1000; 0 kept"},
        {"[Display]\nMaxFrameRate = 1001", "line 2: MaxFrameRate = \"1001\" is not 0 or 40..1000; 0 kept"},
        {"[Display]\nMaxFrameRate = 99999999999",
         "line 2: MaxFrameRate = \"99999999999\" is not a whole number; 0 kept"},
        {"[Sound]\nVolume = 101", "line 2: Volume = \"101\" is not 0..100; 80 kept"},
        {"[Replays]\nKeep = -1", "line 2: Keep = \"-1\" is not 0..1000; 20 kept"},
        {"[Replays]\nKeep = 1001", "line 2: Keep = \"1001\" is not 0..1000; 20 kept"},
        {"[Net]\nInputDelay = 11", "line 2: InputDelay = \"11\" is not 0..10; 1 kept"},
        {"[Net]\nMaxRollback = 3", "line 2: MaxRollback = \"3\" is not 4..30; 12 kept"},
        {"[Net]\nMaxRollback = 31", "line 2: MaxRollback = \"31\" is not 4..30; 12 kept"},
        {"[Net]\nRollback = yes", "line 2: Rollback = \"yes\" is not a whole number; 1 kept"},
        {"[Keys]\nPlayer1Left = Enter", "line 2: Player1Left = \"Enter\" is not a key name; Left kept"},
        {"[Keys]\nPlayer2Down = ", "line 2: Player2Down = \"\" is not a key name; S kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const ExtraSettingsRead read = ReadExtraSettings(c.lines + "\r\n");
        // Compares the full settings, so a bad value must not disturb another setting either.
        EXPECT_EQ(read.Settings, ExtraSettings{});
        EXPECT_EQ(read.Notes, std::vector<std::string>{c.note});
    }
}

TEST(ZarvoCfg, AFormerLowCapIsReadAsTheLowestCap) {
    // Naming the tuple type in the first entry lets the others stand as plain braces.
    for (const auto& [text, cap, note] :
         {std::tuple{"30", 40, true}, {"39", 40, true}, {"40", 40, false}, {"0", 0, false}, {"1000", 1000, false}}) {
        // 30 to 39 are raised to 40 with a note, where 29 in the table above is refused and the
        // default 0 kept. 0 itself is a permitted value and is not raised.
        const ExtraSettingsRead read = ReadExtraSettings(std::string("[Display]\nMaxFrameRate = ") + text + "\n");
        EXPECT_EQ(read.Settings.MaxFrameRate, cap) << text;
        if (note) {
            EXPECT_EQ(read.Notes, std::vector<std::string>{"line 2: MaxFrameRate = \"" + std::string(text) +
                                                           "\" is below the lowest cap; 40 used"});
        } else {
            EXPECT_TRUE(read.Notes.empty()) << text;
        }
    }
}

TEST(ZarvoCfg, LinesThatAreIgnoredAreNamedAndTheRestIsRead) {
    const struct {
        // A std::string so that the case with a NUL byte keeps it: ten characters of text and the
        // NUL make the length 11.
        std::string line;
        std::string note;
    } cases[] = {
        {"Rumble", "line 2: \"Rumble\" is not Key = value, ignored"},
        {"; a comment", "line 2: \"; a comment\" is not Key = value, ignored"},
        {" Rumble = 1", "line 2: \" Rumble = 1\" is not Key = value, ignored"},
        {"= 1", "line 2: \"= 1\" is not Key = value, ignored"},
        {"[Pads] ; x", "line 2: \"[Pads] ; x\" is not Key = value, ignored"},
        {"rumble = 1", "line 2: unknown key \"rumble\" in [Pads], ignored"},
        {"RumbleOld = 1", "line 2: unknown key \"RumbleOld\" in [Pads], ignored"},
        {"[pads]", "line 2: unknown section \"[pads]\", ignored with its lines"},
        {"[ Pads ]", "line 2: unknown section \"[ Pads ]\", ignored with its lines"},
        {std::string("Rumble = 1\0", 11), "line 2: not text (a \\x00 byte), ignored"},
        {"Rumble = \x1b[31m", "line 2: not text (a \\x1B byte), ignored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The line stands between lines that are read; its own Rumble, where it has one, would say 1.
        const ExtraSettingsRead read =
            ReadExtraSettings("[Pads]\n" + c.line + "\n[Pads]\nFirstPadPlays = 1\nRumble = 0\n");
        // Exactly one note also proves that the line did not count as the first Rumble; otherwise
        // the later Rumble = 0 would be reported as a repeat.
        EXPECT_EQ(read.Notes, std::vector<std::string>{c.note});
        // 1 and the false below are not the defaults, so they can only come from the lines after
        // the ignored one.
        EXPECT_EQ(read.Settings.FirstPadPlays, 1);
        EXPECT_FALSE(read.Settings.Rumble);
    }
}

TEST(ZarvoCfg, TheFirstLineOfAKeyHoldsInARepeatedSectionToo) {
    const ExtraSettingsRead read = ReadExtraSettings("[Pads]\nRumble = 0\n[Keys]\n[Pads]\nRumble = 1\n");
    EXPECT_EQ(read.Notes, std::vector<std::string>{"line 5: Rumble again (first on line 2), ignored"});
    EXPECT_FALSE(read.Settings.Rumble);
}

TEST(ZarvoCfg, KeysOutsideTheirSectionsAndAByteOrderMark) {
    const ExtraSettingsRead before = ReadExtraSettings("Rumble = 0\n[Pads]\n");
    EXPECT_EQ(before.Notes, std::vector<std::string>{"line 1: \"Rumble = 0\" stands before any section, ignored"});
    EXPECT_TRUE(before.Settings.Rumble);
    // Quiet inside a section already said to be unknown.
    EXPECT_EQ(ReadExtraSettings("[Other]\nRumble = 0\nX = 1\n").Notes.size(), 1u);
    // The settings tool's writer sees no header behind the mark either; the key after it is in no section.
    const ExtraSettingsRead marked = ReadExtraSettings("\xEF\xBB\xBF[Pads]\r\nRumble = 0\r\n");
    EXPECT_EQ(marked.Notes, (std::vector<std::string>{"line 1: \"[Pads]\" begins with a byte-order mark, ignored",
                                                      "line 2: \"Rumble = 0\" stands before any section, ignored"}));
    EXPECT_TRUE(marked.Settings.Rumble);
}

TEST(ZarvoCfg, AtMostFiveIgnoredLinesThenTheirCount) {
    std::string text = "[Keys]\n";
    for (int i = 0; i < 8; ++i) text += "junk\n";
    text += "Player1Left = Nope\n";
    // Built with a count because a "\0" literal would be taken as an empty string.
    for (int i = 0; i < 1000; ++i) text += std::string(1, '\0') + "\n";
    const ExtraSettingsRead read = ReadExtraSettings(text);
    // Five junk lines are named, the bad binding has its own note, and the count comes last: 5 + 1
    // + 1 = 7. It must stop the test here, as the lines below index into the list.
    ASSERT_EQ(read.Notes.size(), 7u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(read.Notes[i], "line " + std::to_string(i + 2) + ": \"junk\" is not Key = value, ignored");
    // A value that cannot be read is never held back.
    EXPECT_EQ(read.Notes[5], "line 10: Player1Left = \"Nope\" is not a key name; Left kept");
    // Eight junk lines less the five named leave 3, and the 1000 NUL lines bring it to 1003.
    // Ignored lines of different kinds share the one limit.
    EXPECT_EQ(read.Notes[6], "… and 1003 more");
}

TEST(ZarvoCfg, QuotedTextsAreCutAndEscaped) {
    EXPECT_EQ(QuotedForMessage(""), "\"\"");
    EXPECT_EQ(QuotedForMessage(std::string(60, 'x')), "\"" + std::string(60, 'x') + "\"");
    // The limit is on the text alone: 60 characters stay whole, and from the 61st on an ellipsis
    // is added after the sixtieth.
    EXPECT_EQ(QuotedForMessage(std::string(61, 'x')), "\"" + std::string(60, 'x') + "…\"");
    EXPECT_EQ(QuotedForMessage(std::string(50'000'000, 'x')).size(), 60 + 2 + std::string("…").size());
    // Cyrillic is two bytes a character, and a character is never split.
    std::string cyrillic;
    for (int i = 0; i < 70; ++i) cyrillic += "ж";
    // The limit counts characters, not bytes: 70 letters are 140 bytes, and the cut after 60
    // letters falls at byte 120.
    EXPECT_EQ(QuotedForMessage(cyrillic), "\"" + cyrillic.substr(0, 120) + "…\"");
    // A tab, and bytes that form no valid UTF-8, become hexadecimal escapes, while a quote and a
    // backslash get a backslash in front. The text between the outer quotes therefore cannot be
    // mistaken for their end.
    EXPECT_EQ(QuotedForMessage("a\tb\"c\\d\xFF\xD0"), "\"a\\x09b\\\"c\\\\d\\xFF\\xD0\"");
    EXPECT_EQ(CutForMessage("foo bar"), "foo bar");
    EXPECT_EQ(CutForMessage(std::string(61, 'y')), std::string(60, 'y') + "…");

    const ExtraSettingsRead read = ReadExtraSettings("[Keys]\nPlayer1Up = " + std::string(100'000, 'q') + "\n");
    ASSERT_EQ(read.Notes.size(), 1u);
    EXPECT_EQ(read.Notes[0], "line 2: Player1Up = \"" + std::string(60, 'q') + "…\" is not a key name; Up kept");
    // Index 2 is Player1Up. The name is stored already cut, without the quotes that the note puts
    // around it.
    EXPECT_EQ(read.UnknownKeyNames[2], std::string(60, 'q') + "…");
}

TEST(ZarvoCfg, RefusedBindingsSayWhy) {
    const ExtraSettingsRead read = ReadExtraSettings(
        "[Keys]\nPlayer1Left = Escape\nPlayer2Right = Left\nPlayer1Up = Q\nPlayer2Up = q\nPlayer1Down = Foo\n");
    // Player1Left stays on Left after Escape is refused, and so Player2Right = Left collides with
    // it. Player2Up loses to Player1Up, as q and Q are the same key. Index 3, the unknown name, is
    // not among the refused.
    EXPECT_EQ(read.Refused, (std::vector<std::size_t>{0, 5, 6}));
    EXPECT_EQ(read.Settings.Keys[2], ScanOf("Q"));
    EXPECT_EQ(read.Settings.Keys[6], ScanOf("W"));
    EXPECT_EQ(read.UnknownKeyNames[3], "Foo");
    EXPECT_EQ(read.Notes, (std::vector<std::string>{
                              "line 6: Player1Down = \"Foo\" is not a key name; Down kept",
                              "line 2: Player1Left = \"Escape\" refused: the game keeps that key for itself; Left kept",
                              "line 3: Player2Right = \"Left\" refused: Player1Left has that key; D kept",
                              "line 5: Player2Up = \"q\" refused: Player1Up has that key; W kept",
                          }));
}

TEST(ZarvoCfg, ASaveWritesOnlyWhatTheControlsDialogShows) {
    ExtraSettings s;
    // Index 7 is Player2Down, the last binding. This and the volume show that the entries carry
    // current values and not defaults.
    s.Keys[7] = ScanOf("Space");
    s.Volume = 10;
    std::vector<std::string> lines;
    for (const ExtraSettingEntry& e : ControlsEntries(s)) lines.push_back(e.Section + "/" + e.Key + "=" + e.Value);
    // Order matters as well as content. The keys of [Replays] and [Net] are not among the entries.
    EXPECT_EQ(lines, (std::vector<std::string>{"Keys/Player1Left=Left", "Keys/Player1Right=Right", "Keys/Player1Up=Up",
                                               "Keys/Player1Down=Down", "Keys/Player2Left=A", "Keys/Player2Right=D",
                                               "Keys/Player2Up=W", "Keys/Player2Down=Space", "Pads/FirstPadPlays=2",
                                               "Pads/Rumble=1", "Display/Windowed=0", "Display/MaxFrameRate=0",
                                               "Sound/Volume=10"}));
}

class ZarvoCfgFile : public ::testing::Test {
protected:
    // Gives the owner's rights back before the folder member is destroyed. The error code keeps a
    // missing file from throwing.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(file, fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // Binary mode leaves line ends as given, and the temporary stream is closed at the end of the
    // statement, before a test reads the file.
    void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

    test::TempFolder folder{"zarvo-cfg"};
    fs::path file = folder / "zarvo.cfg";
};

TEST_F(ZarvoCfgFile, MissingFilesAreQuietAndOtherFaultsGiveOneNote) {
    // The second path lacks its folder as well as the file, and both cases must stay quiet.
    for (const fs::path& missing : {file, folder / "no" / "zarvo.cfg"}) {
        const ExtraSettingsRead read = ReadExtraSettingsFile(missing);
        EXPECT_EQ(read.Settings, ExtraSettings{});
        EXPECT_TRUE(read.Notes.empty());
    }
    // A folder takes the file's name here, and it has to be removed again before Write can create
    // the file.
    fs::create_directories(file);
    EXPECT_EQ(ReadExtraSettingsFile(file).Notes, std::vector<std::string>{"not a file, defaults used"});
    fs::remove(file);

    Write("[Pads]\nRumble = 0\n");
    fs::permissions(file, fs::perms::none);
    // Permission bits do not stop a privileged user, so the check below would have nothing to test
    // in that case.
    if (std::ifstream(file).is_open()) GTEST_SKIP() << "running with rights that read any file";
    const ExtraSettingsRead read = ReadExtraSettingsFile(file);
    EXPECT_EQ(read.Settings, ExtraSettings{});
    EXPECT_EQ(read.Notes, std::vector<std::string>{"cannot be read: Permission denied, defaults used"});
}

// A file is read in blocks; lines that span them, and a line longer than a block, read as from memory.
TEST_F(ZarvoCfgFile, ReadsAsFromMemory) {
    std::string text = "[Keys]\r\n";
    for (int i = 0; i < 20'000; ++i) text += "Junk" + std::to_string(i) + " = x\r\n";
    // The value has three million leading zeros, which is longer than a read block, and still
    // reads as 60: leading zeros are no overflow.
    text += "[Display]\r\nMaxFrameRate = " + std::string(3'000'000, '0') + "60\r\n[Pads]\r\nRumble = 0";
    Write(text);
    const ExtraSettingsRead fromFile = ReadExtraSettingsFile(file);
    const ExtraSettingsRead fromMemory = ReadExtraSettings(text);
    // The values are checked by themselves first, since two readers with the same mistake would
    // still agree with each other.
    EXPECT_EQ(fromFile.Settings.MaxFrameRate, 60);
    EXPECT_FALSE(fromFile.Settings.Rumble);
    EXPECT_EQ(fromFile.Settings, fromMemory.Settings);
    EXPECT_EQ(fromFile.Notes, fromMemory.Notes);
    // 20,000 unknown keys less the five that are named leave 19995.
    EXPECT_EQ(fromFile.Notes.back(), "… and 19995 more");
}

}  // namespace
}  // namespace zarvo
