// The settings reader's line rules and the three conversions.
#include "core/errors.h"
#include "core/log.h"
#include "core/settings.h"
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder with a config file in it. Read goes back to the disk on every
// call, so a test can Write, Read and Write again, and each answer belongs to the latest text.
class SettingsFile : public ::testing::Test {
protected:
    // Makes the folder but no file, so a test that reads before its first Write meets FileNotFound
    // and not PathNotFound.
    void SetUp() override { fs::create_directories(folder / "kestrum"); }

    // Binary mode keeps the line ends as given, which the lone "\r" and "\n" cases depend on. Each
    // call replaces the old text, and the temporary stream closes at the end of the statement,
    // before any Read.
    void Write(const std::string& text) { std::ofstream(folder / "kestrum" / "config.cfg", std::ios::binary) << text; }
    SettingValue Read(const std::string& section, const std::string& key) {
        return ReadSetting(folder, ConfigFile, section, key);
    }
    int32_t ErrorOf(const std::string& section, const std::string& key) {
        return test::GameErrorOf([&] { Read(section, key); });
    }

    test::TempFolder temp{"settings"};
    // A reference into `temp`, so it must be declared after it: members are initialised in order
    // of declaration.
    const fs::path& folder = temp.Path();
};

TEST_F(SettingsFile, KeyLineTable) {
    // The value starts two characters after the key, whatever those two are. In "dispX = 800" the
    // blank and the equals sign are skipped and " 800" is left; in "dispX=800" the equals sign and
    // the 8 are skipped, which leaves "00" and the number 0. "dispX=1024" gives 24 in the same
    // way. The key must match in case and stand at the very start of the line.
    struct Case {
        std::string line;
        SettingValue value;
        int32_t number;
    } cases[] = {
        {"dispX = 800", " 800", 800}, {"dispX= 800", "800", 800},       {"dispX =800", "800", 800},
        {"dispX=800", "00", 0},       {"dispX=1024", "024", 24},        {"dispX=8", "", 0},
        {"dispX", std::nullopt, 0},   {"DISPX = 800", std::nullopt, 0}, {" dispX = 800", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Write("[Screen]\r\n" + c.line + "\r\n");
        EXPECT_EQ(Read("Screen", "dispX"), c.value);
        EXPECT_EQ(StartupNumber(Read("Screen", "dispX")), c.number);
    }
    // One character follows the key where two are to be skipped. That is an error at once; the
    // good line below it is not tried.
    Write("[Screen]\r\ndispX=\r\ndispX = 800\r\n");
    EXPECT_EQ(ErrorOf("Screen", "dispX"), Err::InvalidArgument);
    // The key matches as a prefix, so here the two skipped characters are "Y" and the blank, and
    // the value begins at the equals sign.
    Write("[Screen]\r\ndispXY = 5\r\ndispX = 800\r\n");
    EXPECT_EQ(Read("Screen", "dispX"), "= 5") << "a longer key that begins with the wanted one is a hit";
}

TEST_F(SettingsFile, SectionsAndLineEnds) {
    // A line is a header only if the closing bracket ends it: "[Game] ; no" is not one, so the
    // lines after it still belong to Screen. Names in brackets are compared with their blanks. A
    // section may appear again later, and the first matching key in file order wins, so 3 is found
    // and not 4.
    struct Case {
        std::string name;
        std::string file;
        SettingValue value;
    } cases[] = {
        {"before any header", "dispX = 1\r\n[Screen]\r\n", std::nullopt},
        {"other section", "[Game]\r\ndispX = 1\r\n", std::nullopt},
        {"blanks in brackets", "[ Screen ]\r\ndispX = 1\r\n", std::nullopt},
        {"comment after bracket keeps section", "[Screen]\r\n[Game] ; no\r\ndispX = 2\r\n", " 2"},
        {"repeated section searched in order", "[Screen]\r\na = 1\r\n[Game]\r\n[Screen]\r\ndispX = 3\r\ndispX = 4\r\n",
         " 3"},
        {"last line without end", "[Screen]\r\ndispX = 5", " 5"},
        {"lone line feeds", "[Screen]\ndispX = 6\n", " 6"},
        {"lone carriage returns", "[Screen]\rdispX = 7\r", " 7"},
        {"header is never a key line", "[Screen]\r\n[dispX = 8]\r\n", std::nullopt},
        {"empty section header", "[]\r\ndispX = 9\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.file);
        EXPECT_EQ(Read("Screen", "dispX"), c.value);
    }
    Write("[]\r\ndispX = 9\r\n");
    EXPECT_EQ(Read("", "dispX"), " 9");
}

TEST_F(SettingsFile, Failures) {
    EXPECT_EQ(ErrorOf("Screen", "dispX"), Err::FileNotFound);
    Write("");
    EXPECT_EQ(ErrorOf("Screen", "dispX"), Err::ReadPastEnd);
    Write("\r\n");
    EXPECT_EQ(Read("Screen", "dispX"), std::nullopt) << "one empty line is a file with a line";
    // Without the folder the error is a different one from that of a file missing in an existing
    // folder.
    fs::remove_all(folder / "kestrum");
    EXPECT_EQ(ErrorOf("Screen", "dispX"), Err::PathNotFound);
}

// The log keeps its line; standard error's line names the file, and why it was not read.
TEST_F(SettingsFile, FileErrorsNameTheFile) {
    const std::string file = (folder / "kestrum" / "config.cfg").string();
    // Joins the log's text and the standard error line, so one comparison checks both. A read that
    // succeeds returns "read", which matches none of the expected lines.
    const auto lineOf = [&]() -> std::string {
        try {
            Read("Screen", "dispX");
        } catch (const GameError& e) {
            return ErrorText(e) + " / " + SettingsFileErrorLine(e);
        }
        return "read";
    };
    EXPECT_EQ(lineOf(), "Error 53: File not found / zarvo: settings: " + file + ": no such file");
    // A folder under the file's own name keeps error number 53 but must give another reason, so
    // the reason cannot be worked out from the number alone.
    fs::create_directory(file);
    EXPECT_EQ(lineOf(), "Error 53: File not found / zarvo: settings: " + file + ": not a regular file");
    fs::remove_all(folder / "kestrum");
    EXPECT_EQ(lineOf(),
              "Error 76: Path not found / zarvo: settings: " + file + ": no folder " + (folder / "kestrum").string());
    // An error of a value, not of the file, names none.
    EXPECT_TRUE(GameError(Err::Overflow, "Overflow").FileReason().empty());
}

// Start-up reads its log line and its numbers in one read: each lookup gives what a read of its own gives,
// the same value or the same error, and an error of one key leaves the others readable.
TEST_F(SettingsFile, OneReadForSeveralKeysAnswersAsSeparateReads) {
    // Each text strains another rule: a key line cut short beside good ones, a last line without
    // an end, a section that comes back, and a setting between two lines of 3,145,728 bytes each,
    // followed by a lone carriage return.
    const std::string files[] = {
        "[Screen]\r\ndispX = 800\r\ndispY = 600\r\ndispCols = 32\r\n[Game]\r\nBouncing = .6\r\n",
        "[Screen]\r\ndispX=\r\ndispY = 1\r\n[Game]\r\nTimeLimit\r\nTimeLimit = 3\r\nFragLimit=7",
        "[Game]\nSpeedLimit = 1\n[Screen]\ndispXY = 5\n[Game]\nSpeedLimit = 2\nBouncing=\n",
        "",
        "\r\n",
        std::string(3 << 20, ';') + "\r\n[Screen]\r\ndispX = 9\r\n" + std::string(3 << 20, 'x') + "\rdispY = 8",
    };
    // Turns a value, a missing key or an error into text, so that two reads can be compared even
    // when both throw. The "value " prefix keeps a setting whose text is "none" apart from a
    // missing one.
    const auto outcome = [](const auto& read) -> std::string {
        try {
            const SettingValue value = read();
            return value ? "value " + *value : "none";
        } catch (const GameError& e) {
            return "error " + std::to_string(e.Number());
        }
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        Write(file);
        // The namespace is spelled out because the fixture has the same name and would be found
        // first here. This call stands outside `outcome`, so the error of a single key must wait
        // for Find; thrown here, it would fail the test.
        const zarvo::SettingsFile once = zarvo::SettingsFile::Read(folder, ConfigFile, StartupSettingKeys());
        for (const auto& [section, key] : StartupSettingKeys()) {
            EXPECT_EQ(outcome([&] { return once.Find(section, key); }), outcome([&] { return Read(section, key); }))
                << section << "/" << key;
        }
    }
    fs::remove(folder / "kestrum" / "config.cfg");
    // A missing file, unlike a bad key line, is reported by Read itself, since there is nothing to
    // look up in.
    EXPECT_GAME_ERROR(zarvo::SettingsFile::Read(folder, ConfigFile, StartupSettingKeys()), Err::FileNotFound);
}

TEST(Conversions, StartupNumber) {
    // The longest leading number counts and the rest is dropped: "  -12abc" gives -12, and "1e",
    // whose exponent has no digits, gives 1. Text without a leading number gives 0. Halves round
    // to the even neighbour, so .5 gives 0 while 1.5 and 2.5 both give 2. A value too small for a
    // double, such as 1e-400, is 0 and not an error.
    struct Case {
        SettingValue text;
        int32_t number;
    } cases[] = {
        {std::nullopt, 0},
        {"", 0},
        {" 800", 800},
        {"  -12abc", -12},
        {"+7", 7},
        {".5", 0},
        {"1.5", 2},
        {"2.5", 2},
        {".6", 1},
        {"0.8", 1},
        {"-2", -2},
        {"1e3", 1000},
        {"1e", 1},
        {"2.5e-1x", 0},
        {"abc", 0},
        {"5.", 5},
        {"- 3", 0},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"1e-400", 0},
        {"0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
         0}};
    for (const auto& c : cases) EXPECT_EQ(StartupNumber(c.text), c.number) << c.text.value_or("<none>");
    // The first two lie one step outside the int32 range. 1e400 does not even fit a double and
    // must still end in the same Overflow.
    for (const char* big : {"2147483648", "-2147483649", "1e10", "1e400", "99999999999999999999999999"}) {
        EXPECT_GAME_ERROR(StartupNumber(std::string(big)), Err::Overflow) << big;
    }
}

// Stricter than StartupNumber: apart from blanks at either end, the whole text has to be an
// integer. "800x" and "1.5" are refused here, where StartupNumber makes 800 and 2 of them.
TEST(Conversions, DisplayInteger) {
    EXPECT_EQ(DisplayInteger(std::nullopt), 0);
    EXPECT_EQ(DisplayInteger(" 800"), 800);
    EXPECT_EQ(DisplayInteger("  640  "), 640);
    EXPECT_EQ(DisplayInteger("-5"), -5);
    for (const char* bad : {"", " ", "800x", "8 00", "0x10", "1.5", "-"}) {
        EXPECT_GAME_ERROR(DisplayInteger(std::string(bad)), Err::TypeMismatch) << bad;
    }
    EXPECT_GAME_ERROR(DisplayInteger("2147483648"), Err::Overflow);
    // Both too large and malformed: the form is judged before the range, so the error is
    // TypeMismatch.
    EXPECT_GAME_ERROR(DisplayInteger(" 99999999999x "), Err::TypeMismatch);
    EXPECT_EQ(DisplayInteger("-2147483648"), INT32_MIN);
}

// Told exactly for the values DisplayInteger refuses, which are the ones that keep the display closed.
TEST(Conversions, DisplayValueFaultNamesWhatDisplayIntegerRefuses) {
    // The list mixes good and bad values, and the expected answer comes from DisplayInteger
    // itself, so the two functions cannot drift apart on these values unnoticed.
    for (const char* v : {"800", " 640 ", "-5", "", " ", "800x", "1.5", "2147483648", " 99999999999x ", "-"}) {
        const std::string value(v);
        bool refused = false;
        try {
            DisplayInteger(value);
        } catch (const GameError&) {
            refused = true;
        }
        EXPECT_EQ(DisplayValueFault("dispX", value).has_value(), refused) << '"' << value << '"';
    }
    EXPECT_EQ(DisplayValueFault("dispX", std::nullopt), std::nullopt);

    // Sixty characters are quoted whole; with 62 the first 60 are kept and an ellipsis follows.
    // The accented case has 61 characters, the last two of them two bytes long each, so the cut
    // falls after the first of these and not between its bytes. Blanks around the value are left
    // out of the message, and control characters such as 0x1b and 0x7f become question marks.
    const std::string sixty(60, 'a');
    const struct {
        const char* key;
        std::string value, told;
    } cases[] = {
        {"dispX", "abc", R"(dispX = "abc" is not a number)"},
        {"dispCols", "  deep ", R"(dispCols = "deep" is not a number)"},
        {"dispY", "99999999999", R"(dispY = "99999999999" is too large)"},
        {"dispX", sixty, "dispX = \"" + sixty + "\" is not a number"},
        {"dispX", sixty + "bc", "dispX = \"" + sixty + "\u2026\" is not a number"},
        // Cut by characters, never inside one.
        {"dispX", std::string(59, 'a') + "\u00e9\u00e9",
         "dispX = \"" + std::string(59, 'a') + "\u00e9\u2026\" is not a number"},
        {"dispX", "a\x1b[2Jb\x7f", R"(dispX = "a?[2Jb?" is not a number)"},
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayValueFault(c.key, c.value), c.told) << c.value;
}

// True means the pointer is hidden. That takes the word "false", in any case and with blanks
// around it; a missing key, "0" or a near miss such as "FALSE!" leaves it shown.
TEST(Conversions, PointerTest) {
    for (const char* hides : {"false", "False", "  FALSE  ", " fAlSe"})
        EXPECT_TRUE(PointerTest(std::string(hides))) << hides;
    for (const char* shows : {"0", "TRUE", "ALSE", "FALSE!", ""})
        EXPECT_FALSE(PointerTest(std::string(shows))) << shows;
    EXPECT_FALSE(PointerTest(std::nullopt));
}

TEST(Conversions, Replacements) {
    // By position in the braces: the first value becomes 1 when above 1 (3 does, -2 stays), the
    // second is never changed, the third becomes -1 when it is exactly 0, and the fourth becomes
    // 100 when below 1 (0 and -5 do, 1 stays). The row of extremes shows that nothing else is
    // clamped.
    struct Case {
        MatchSettings in, out;
    } cases[] = {
        {{3, 5, 0, 0}, {1, 5, -1, 100}},
        {{-2, -1, 7, 1}, {-2, -1, 7, 1}},
        {{1, 0, -1, -5}, {1, 0, -1, 100}},
        {{INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX}},
    };
    for (const auto& c : cases) {
        const MatchSettings r = ApplyReplacements(c.in);
        EXPECT_EQ(r.Bouncing, c.out.Bouncing);
        EXPECT_EQ(r.TimeLimit, c.out.TimeLimit);
        EXPECT_EQ(r.FragLimit, c.out.FragLimit);
        EXPECT_EQ(r.SpeedLimit, c.out.SpeedLimit);
    }
}

}  // namespace
}  // namespace zarvo
