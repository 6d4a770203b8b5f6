// The screen log's lines and Debug.txt records.
#include "core/log.h"
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Checks the text kept by ScreenLog, the records LogToFile adds to Debug.txt, and the strings made
// from times and errors. Both logs end each entry with CR LF, even an empty one on the screen. The
// listener's last call must carry the whole text so far, not just the new line.
TEST(ScreenLog, AppendsLinesWithCrLfAndTellsTheWindow) {
    ScreenLog log;
    std::string shown;
    log.SetListener([&](const std::string& t) { shown = t; });
    log.LogLine("Initializing...");
    log.LogLine("");
    EXPECT_EQ(log.Text(), "Initializing...\r\n\r\n");
    EXPECT_EQ(shown, log.Text());
}

TEST(FileLog, CreatesThenAppends) {
    const test::TempFolder temp("log");
    const fs::path& folder = temp.Path();
    LogToFile(folder, "first");
    LogToFile(folder, "second");
    // Binary mode keeps the stream from translating line ends, so the CR bytes can be checked.
    std::ifstream in(folder / "Debug.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "first\r\nsecond\r\n");
    // The file is created when absent, but a missing folder is an error.
    EXPECT_GAME_ERROR(LogToFile(folder / "missing", "x"), Err::FileAccess);
}

TEST(FileLog, TimeDateAndErrorTexts) {
    LocalDateTime t;
    t.Year = 2004;
    t.Month = 3;
    t.Day = 7;
    t.Hour = 9;
    t.Minute = 5;
    t.Second = 3;
    // Time and date follow each other without a separator, month before day: 8 characters for
    // 09:05:03 and 10 for 03-07-2004 make 18.
    EXPECT_EQ(TimeDateText(t), "09:05:0303-07-2004");
    EXPECT_EQ(TimeDateText(t).size(), 18u);
    EXPECT_EQ(ErrorText(GameError(5, "Invalid procedure call or argument")),
              "Error 5: Invalid procedure call or argument");
    EXPECT_EQ(ErrorText(GameError(-5, "x")), "Error -5: x");
}

}  // namespace
}  // namespace zarvo
