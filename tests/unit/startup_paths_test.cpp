// The order of what start-up asks of the window and the display on its failure paths.
#include "core/errors.h"
#include "core/game_program.h"

#include "game_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Window and display that write down, in one list, the calls that matter here.
struct Trace {
    std::vector<std::string> calls;
};

// Holds a reference to the Trace rather than a list of its own. RefusingDisplay writes to the same
// one, so a test can compare the order of calls across window and display in a single vector.
class TracingForm final : public StartupForm {
public:
    explicit TracingForm(Trace& trace) : m_trace(trace) {}
    void ShowLog(const std::string&) override {}
    void SetStartupControlsVisible(bool visible) override {
        m_trace.calls.push_back(visible ? "show controls" : "hide controls");
    }
    void HideSystemPointer() override { m_trace.calls.push_back("hide pointer"); }
    void ShowSystemPointer() override { m_trace.calls.push_back("show pointer"); }
    void Unload() override { m_trace.calls.push_back("unload"); }

private:
    Trace& m_trace;
};

class RefusingDisplay final : public Display {
public:
    explicit RefusingDisplay(Trace& trace) : m_trace(trace) {}
    // The call is recorded before the throw, so the failed attempt still shows in the trace. The
    // arguments are ignored: it fails with number 102 and this text whatever size or depth is
    // asked for.
    void CreateDDS(int32_t, int32_t, int32_t) override {
        m_trace.calls.push_back("CreateDDS");
        throw GameError(102, "Unsupported colour depth 8");
    }
    void CloseDisplay() override { m_trace.calls.push_back("close display"); }
    void ClearBackBuffer() override { Fail(); }
    void LoadSurface(Sheet, const fs::path&, Colour) override { Fail(); }
    void BltFast(int32_t, int32_t, Sheet, const Rect&) override { Fail(); }
    void SetFont(FontSource) override { Fail(); }
    void SetForeColor(Colour) override { Fail(); }
    Colour GetForeColor() override { Fail(); }
    void DrawText(int32_t, int32_t, std::string_view) override { Fail(); }
    int32_t TextWidth(std::string_view) override { Fail(); }
    void Flip() override { Fail(); }

private:
    // Being noreturn lets overrides with a result, such as GetForeColor and TextWidth, call it
    // without a return statement. It adds nothing to the trace.
    [[noreturn]] static void Fail() { throw GameError(Err::DisplayNotOpen, "Display not open"); }
    Trace& m_trace;
};

// Steps the program through start-up: up to its first frame or its wait for Exit.
void RunStartup(GameProgram& program) {
    // Ended is tested too, so a program that quits during start-up leaves the loop instead of
    // being stepped on.
    while (program.Phase() != ProgramPhase::ScreenLoop && program.Phase() != ProgramPhase::WaitingForExit &&
           !program.Ended())
        program.Step();
}

class StartupPaths : public ::testing::Test {
protected:
    // Members are built in this order: temp must precede folder, which refers to its path, and
    // trace must precede form and display, which keep references to it.
    test::TempFolder temp{"startup"};
    const fs::path& folder = temp.Path();
    Trace trace;
    VirtualClock clock;
    QueuedEvents events;
    TracingForm form{trace};
    RefusingDisplay display{trace};
    HeldKeys keyboard;

    void SetUp() override {
        fs::create_directories(folder / "kestrum");
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before a program reads it. Binary mode keeps the line ends exactly as written.
        std::ofstream(folder / "kestrum" / "config.cfg", std::ios::binary)
            << "[Screen]\r\ndispX = 800\r\ndispY = 600\r\ndispCols = 8\r\n"
               "[Game]\r\nBouncing = 1\r\nTimeLimit = 0\r\nFragLimit = 0\r\nSpeedLimit = 100\r\n"
               "[Main]\r\ncursor = FALSE\r\n";
    }
};

// Whether Debug.txt takes the record or not, the path runs to its end and leaves the pointer on Exit.
TEST_F(StartupPaths, DisplayFailureClosesTheDisplayThenShowsTheControlsAndThePointer) {
    for (const bool debugWritable : {true, false}) {
        SCOPED_TRACE(debugWritable ? "Debug.txt written" : "Debug.txt cannot be written");
        // Both rounds share one fixture, so the calls of the first must go before the second is
        // compared.
        trace.calls.clear();
        fs::remove_all(folder / "Debug.txt");
        // A directory under the log's name makes opening it for writing fail, which yields the
        // Error 75 line expected below.
        if (!debugWritable) fs::create_directory(folder / "Debug.txt");
        Platform platform{clock, events, form, display, keyboard, folder, '.'};
        GameProgram program(platform);
        RunStartup(program);
        EXPECT_EQ(program.Phase(), ProgramPhase::ScreenLoop);
        EXPECT_EQ(trace.calls, (std::vector<std::string>{"hide pointer", "hide controls", "CreateDDS", "close display",
                                                         "show controls", "show pointer"}));
        const std::string log = program.Log().Text();
        const std::string errorLine = "Error 102: Unsupported colour depth 8 in function CreateDDS.\r\n";
        // The leading line end makes sure the record starts its own line; the 2 added below skips
        // it, so after begins just past the record.
        const auto at = log.find("\r\n" + errorLine);
        // This must stop the test: with npos, the sum below would wrap round to a meaningless
        // offset.
        ASSERT_NE(at, std::string::npos) << log;
        const std::string after = log.substr(at + 2 + errorLine.size());
        if (debugWritable) EXPECT_EQ(after, " Loading resources...\r\n");
        else EXPECT_EQ(after, "Error 75: Path/File access error (Is a directory)\r\n Loading resources...\r\n");
    }
}

TEST_F(StartupPaths, DisplayValueThatIsNoNumberShowsTheControlsAndThePointerWithoutADisplay) {
    // Opening truncates, so this replaces the whole file from SetUp.
    std::ofstream(folder / "kestrum" / "config.cfg", std::ios::binary)
        << "[Screen]\r\ndispX = abc\r\ndispY = 600\r\ndispCols = 32\r\n[Main]\r\ncursor = FALSE\r\n";
    Platform platform{clock, events, form, display, keyboard, folder, '.'};
    GameProgram program(platform);
    RunStartup(program);
    EXPECT_EQ(program.Phase(), ProgramPhase::ScreenLoop);
    // Neither CreateDDS nor close display appears: the bad value ends the attempt before the
    // display is touched.
    EXPECT_EQ(trace.calls,
              (std::vector<std::string>{"hide pointer", "hide controls", "show controls", "show pointer"}));
    EXPECT_NE(program.Log().Text().find("\r\ndispX = \"abc\" is not a number\r\n Loading resources...\r\n"),
              std::string::npos)
        << program.Log().Text();
}

TEST_F(StartupPaths, KeyboardFailureShowsThePointerItHid) {
    keyboard.createSucceeds = false;
    Platform platform{clock, events, form, display, keyboard, folder, '.'};
    GameProgram program(platform);
    RunStartup(program);
    EXPECT_EQ(program.Phase(), ProgramPhase::WaitingForExit);
    // The controls were not hidden yet at this point, so only the pointer is restored.
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"hide pointer", "show pointer"}));
}

}  // namespace
}  // namespace zarvo
