// Start-up through the driver: its log, the error path, the keyboard failure, display and sprite failures.
#include "sim_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

namespace zarvo::test {
namespace {

namespace fs = std::filesystem;

// Starts the program with good, damaged or impossible settings and checks what it logs, what it
// draws and whether the player can still leave. A test prepares a program folder and runs a script
// on it; full logs are compared with Opening plus the lines that With() adds. Opening heads the
// expected log even when the settings cannot be read. Failures differ in outcome: a settings or
// keyboard failure draws nothing, while a refused display mode lets the loop run on with its
// drawing steps failing.
const std::vector<std::string> Opening = {"Initializing...", "Initializing DirectX...", ""};

// Takes the first list by value, so Opening stays as it is for the next test.
std::vector<std::string> With(std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

TEST(Startup, NormalLog) {
    // The spaces around 1024 are trimmed before use: the log shows 1024x768x16.
    ProgramFolder folder(ConfigText({{"dispX", "  1024 "}, {"dispY", "768"}, {"dispCols", "16"}}));
    const SimRun run = RunSim(folder, "frames 1\nlog\nstate\n");
    EXPECT_EQ(run.Strings(), With(Opening, {"Working Fullscreen 1024x768x16", "Initializing DirectInput...",
                                            " Loading resources..."}));
    // Half of 1024 is 512, and the menu's x is 70 less.
    EXPECT_EQ(run.States().at(0).Num("MenuX"), 442);
}

TEST(Startup, SettingsErrorsStopItAndKeepTheWindow) {
    struct Case {
        std::string name;
        std::function<void(const ProgramFolder&)> damage;
        std::string error;
        std::string reason;  // after "zarvo: settings: PATH: " on standard error; none for a file that was read
    } cases[] = {
        {"missing file", [](const ProgramFolder& f) { fs::remove(f.Config()); }, "Error 53: File not found",
         "no such file"},
        {"missing data folder", [](const ProgramFolder& f) { fs::remove_all(f.Path() / "kestrum"); },
         "Error 76: Path not found", "no folder "},
        {"empty file", [](const ProgramFolder& f) { std::ofstream(f.Config(), std::ios::trunc); },
         "Error 62: Input past end of file", ""},
        {"a folder in its place",
         [](const ProgramFolder& f) {
             // The file has to go first, since a directory cannot be created under a name that is
             // taken by a file.
             fs::remove(f.Config());
             fs::create_directory(f.Config());
         },
         "Error 53: File not found", "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        c.damage(folder);
        // Three frames are asked for, so a screen loop that started after all would leave drawing
        // operations behind.
        const SimRun run = RunSim(folder, "frames 3\nlog\ndraws\nstate\n");
        EXPECT_EQ(run.Strings(), With(Opening, {"", c.error}));
        EXPECT_TRUE(run.Draws().empty()) << "no screen loop";
        EXPECT_NE(run.errors.find(c.error), std::string::npos);
        const std::string named = "zarvo: settings: " + folder.Config().string() + ": " + c.reason;
        // Compares two truths: with a reason, standard error must begin with the named path and
        // that reason; for the empty file, which was read, even the bare path prefix must not be
        // at the start.
        EXPECT_EQ(run.errors.find(named) == 0, !c.reason.empty()) << run.errors;
        EXPECT_EQ(run.status, 0);
    }
}

TEST(Startup, NumberOutOfRangeTakesTheErrorPath) {
    // 99999999999 is too large for 32 bits. 70000 is not, but half of it, 35000, is above 32767,
    // the largest signed 16-bit value.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"dispX", "99999999999"}, {"dispX", "70000"}}) {
        ProgramFolder folder(ConfigText({{key, value}}));
        const auto lines = RunSim(folder, "frames 1\nlog\n").Strings();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back(), "Error 6: Overflow") << value << " (70000 has no 16-bit menu position)";
    }
}

TEST(Startup, MatchSettingsReadBeforeAnErrorAreKept) {
    // Read in this order, each stored at once with its replacement: 5 becomes 1, 0 becomes -1, 0 becomes 100.
    const std::vector<std::pair<std::string, std::string>> read = {
        {"Bouncing", "5"}, {"TimeLimit", "7"}, {"FragLimit", "0"}, {"SpeedLimit", "0"}};
    // None of these is 0, so a stored setting can be told from one that was not reached.
    const int used[] = {1, 7, -1, 100};
    for (size_t failing = 0; failing < read.size(); ++failing) {
        SCOPED_TRACE(read[failing].first + " overflows");
        std::map<std::string, std::string> values(read.begin(), read.end());
        values[read[failing].first] = "99999999999";
        ProgramFolder folder(ConfigText(values));
        const SimRun run = RunSim(folder, "frames 1\nlog\nstate\n");
        ASSERT_EQ(run.Strings().back(), "Error 6: Overflow");
        const JsonValue s = run.States().at(0);
        // With failing = 2, Bouncing and TimeLimit must be 1 and 7, while FragLimit and SpeedLimit
        // must still be 0.
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(s.Num(read[i].first), i < failing ? used[i] : 0) << read[i].first;
    }
}

TEST(Startup, KeyboardFailureWaitsForExit) {
    ProgramFolder folder;
    const SimRun run = RunSim(folder, "nokeyboard\nframes 2\nlog\ndraws\n");
    const auto lines = run.Strings();
    ASSERT_FALSE(lines.empty());
    // As the last line it also shows that the start stopped here: " Loading resources..." did not
    // follow.
    EXPECT_EQ(lines.back(), "DirectInput initializing failed!");
    EXPECT_TRUE(run.Draws().empty());
}

TEST(Startup, RefusedDisplayModeIsLoggedToScreenAndFile) {
    ProgramFolder folder(ConfigText({{"dispCols", "8"}}));
    const std::string script = "frames 2\nlog\ndraws\nkeydown 27\nframes 1\n";
    const SimRun first = RunSim(folder, script);
    const std::string errorLine = "Error 102: Unsupported colour depth 8 in function CreateDDS.";
    EXPECT_EQ(first.Strings(), With(Opening, {"Working Fullscreen 800x600x8", "Initializing DirectInput...", "",
                                              errorLine, " Loading resources..."}));
    // The loop runs on without a display: every drawing step fails, and Escape still ends it.
    const auto draws = first.Draws();
    // Without this an empty list would let the loop below pass with nothing checked.
    ASSERT_FALSE(draws.empty());
    for (const auto& d : draws) EXPECT_FALSE(d.Flag("drawn")) << d.Str("op");
    EXPECT_NE(first.errors.find("the program ended"), std::string::npos);

    // The second run uses the same folder, so its record must be appended to Debug.txt after the
    // first.
    RunSim(folder, script);
    const std::string debug = folder.ReadFile("Debug.txt");
    // The time runs straight into the date with no gap, 8 + 10 = 18 characters; then come " - ",
    // the message and a CR LF pair.
    const std::regex record(R"(\d\d:\d\d:\d\d\d\d-\d\d-\d{4} - )" +
                            std::string("Error 102: Unsupported colour depth 8 in function CreateDDS\\.") + "\r\n");
    const auto count = std::distance(std::sregex_iterator(debug.begin(), debug.end(), record), std::sregex_iterator());
    EXPECT_EQ(count, 2) << debug;
    // The message is 60 characters, so two records make 2 * (18 + 3 + 60 + 2) = 166 bytes, which
    // leaves no room for anything else in the file.
    EXPECT_EQ(debug.size(), 2 * (18 + 3 + errorLine.size() + 2));
}

TEST(Startup, EveryPathThatWaitsForExitShowsThePointer) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> settings;
        std::string before;
        // Hiding takes both an open display and cursor set to false; " false " with spaces and in
        // lower case counts as false.
        bool pointer;
    } cases[] = {
        {"display open, pointer hidden", {{"cursor", " false "}}, "", false},
        {"display open, pointer kept", {{"cursor", "TRUE"}}, "", true},
        {"keyboard failure", {{"cursor", "FALSE"}}, "nokeyboard\n", true},
        {"settings error", {{"cursor", "FALSE"}, {"TimeLimit", "99999999999"}}, "", true},
        {"refused display mode", {{"cursor", "FALSE"}, {"dispCols", "8"}}, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder(ConfigText(c.settings));
        const SimRun run = RunSim(folder, c.before + "frames 2\npointer\n");
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_EQ(run.lines[0], c.pointer ? R"({"pointer":true})" : R"({"pointer":false})");
    }
}

TEST(Startup, DebugFileThatCannotBeWrittenStillLeavesAWayOut) {
    ProgramFolder folder(ConfigText({{"dispCols", "8"}, {"cursor", "FALSE"}}));
    fs::create_directory(folder.Path() / "Debug.txt");  // a folder in its place: it cannot be opened for appending
    const SimRun run = RunSim(folder, "frames 2\nlog\npointer\nkeydown 27\nframes 1\n");
    // The log names both failures in order: first the display mode, then the attempt to record it
    // in Debug.txt.
    EXPECT_EQ(run.Strings(),
              With(Opening, {"Working Fullscreen 800x600x8", "Initializing DirectInput...", "",
                             "Error 102: Unsupported colour depth 8 in function CreateDDS.",
                             "Error 75: Path/File access error (Is a directory)", " Loading resources..."}));
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), R"({"pointer":true})");
    EXPECT_NE(run.errors.find("the program ended"), std::string::npos);
}

// No display opens and every drawing step fails, but the player is told why and has Exit and a pointer;
// Escape still ends the program from the menu.
TEST(Startup, DisplayValueThatIsNoNumberIsToldAndLeavesAWayOut) {
    const struct {
        const char* key;
        const char* value;
        const char* shown;  // the log line's "Working Fullscreen" part
        const char* told;
    } cases[] = {
        {"dispX", "abc", "abcx600x32", R"(dispX = "abc" is not a number)"},
        {"dispY", "6OO", "800x6OOx32", R"(dispY = "6OO" is not a number)"},
        {"dispCols", "deep", "800x600xdeep", R"(dispCols = "deep" is not a number)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ProgramFolder folder(ConfigText({{c.key, c.value}, {"cursor", "FALSE"}}));
        const SimRun run = RunSim(folder, "frames 1\nlog\npointer\ndraws\nkeydown 27\nframes 1\n");
        EXPECT_EQ(run.Strings(), With(Opening, {std::string("Working Fullscreen ") + c.shown,
                                                "Initializing DirectInput...", c.told, " Loading resources..."}));
        // `draws` prints after `pointer`, so the line is searched for instead of taken from the
        // end.
        EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), R"({"pointer":true})"), run.lines.end());
        const auto draws = run.Draws();
        EXPECT_FALSE(draws.empty());
        for (const auto& d : draws) EXPECT_FALSE(d.Flag("drawn"));
        // ReadFile gives an empty string for an absent file too, so this holds whether Debug.txt
        // is missing or empty.
        EXPECT_EQ(folder.ReadFile("Debug.txt"), "");
        EXPECT_NE(run.errors.find(std::string("zarvo: ") + c.told + "\n"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("the program ended"), std::string::npos) << "Escape on the menu ends it";
    }
}

TEST(Startup, MissingSpriteIsNeverDrawnAndTheRestIs) {
    ProgramFolder folder;
    fs::remove(folder.Path() / "kestrum" / "graph" / "buttons.bmp");
    const auto draws = RunSim(folder, "move 100 100\nframes 1\ndraws\n").Draws();
    // The five blits of a first menu frame are the buttons, so with that sheet gone each blit must
    // fail and each other operation succeed.
    int buttons = 0;
    for (const auto& d : draws) {
        if (d.Str("op") == "blit") {
            ++buttons;
            EXPECT_FALSE(d.Flag("drawn"));
        } else {
            EXPECT_TRUE(d.Flag("drawn")) << d.Str("op");
        }
    }
    EXPECT_EQ(buttons, 5);
}

TEST(Script, BadLineStopsTheDriverWithItsNumber) {
    ProgramFolder folder;
    const SimRun run = RunSim(folder, "frames 1\n# fine\nset Players.1.Q 3\n");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.errors.find("line 3"), std::string::npos) << run.errors;
    EXPECT_TRUE(run.lines.empty());
    // These fail for different reasons, among them order (`nokeyboard` after a frame) and range
    // (40000 is above 32767).
    for (const std::string bad :
         {"frames x\n", "keys Space\n", "pointer on\n", "frames 1\nnokeyboard\n", "set MenuX 40000\n", "jump\n"})
        EXPECT_NE(RunSim(folder, bad).status, 0) << bad;
}

}  // namespace
}  // namespace zarvo::test
