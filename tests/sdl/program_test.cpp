// The whole game as a player starts it: without a display it says so and ends; broken sprite sheets are named
// and cost no more memory than the game itself.
#include "game_process.h"
#include "sdl_test_support.h"

#include <gtest/gtest.h>

namespace zarvo::sdl::test {
namespace {

using namespace std::chrono_literals;

// No X server, no Wayland compositor, no driver asked for.
const EnvChanges NoDisplay = {
    {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}};

TEST(WholeGame, WithoutADisplayItSaysSoAndEnds) {
    TempFolder temp;
    MakeGameFolder(temp.Path());
    const struct {
        EnvChanges env;
        std::string said;
    } cases[] = {
        {NoDisplay, "zarvo: no display: DISPLAY is not set\n"},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", std::nullopt}},
         "zarvo: no display: DISPLAY is not set\n"},
        {{{"DISPLAY", ":9999"}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}},
         "zarvo: no display: cannot open display :9999\n"},
        {{{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", "zarvo-none"}, {"SDL_VIDEODRIVER", std::nullopt}},
         "zarvo: no display: cannot connect to Wayland display zarvo-none\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        // A login session has a runtime folder; without one the Wayland library adds a line of its own.
        EnvChanges withRuntime = c.env;
        withRuntime.push_back({"XDG_RUNTIME_DIR", temp.Path().string()});
        const GameRun run = RunGame(temp.Path(), withRuntime, "", 20s);
        ASSERT_TRUE(run.exited) << "the game kept running without a display";
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, c.said);
        EXPECT_FALSE(std::filesystem::exists(temp.Path() / "Debug.txt"));
    }
}

TEST(WholeGame, ADriverAskedForIsUsedEvenWithoutAScreen) {
    TempFolder temp;
    MakeGameFolder(temp.Path());
    EnvChanges env = NoDisplay;
    env.push_back({"SDL_VIDEODRIVER", "offscreen"});
    const GameRun run = RunGame(temp.Path(), env, "", 2s);
    EXPECT_FALSE(run.exited) << run.errors;
    EXPECT_EQ(run.errors, "");
}

// Each file is named on standard error and refused before anything the size of its promise is allocated.
// The figure is the peak resident memory of the game's process, taken from the kernel when it has ended.
TEST(WholeGame, BrokenSheetsAreNamedAndCostLittleMemory) {
    const NamedBmp cases[] = {
        {"header only, 30000 square", {.width = 30000, .height = 30000, .dataBytes = 0}},
        {"one by two thousand million", {.width = 1, .height = 2000000000, .dataBytes = 0}},
        {"65535 square", {.width = 65535, .height = 65535, .dataBytes = 0}},
        {"truncated", {.width = 204, .height = 204, .dataBytes = 1000}},
        {"zero height", {.width = 204, .height = 0, .dataBytes = 1000}},
        {"negative width", {.width = -204, .height = 204, .dataBytes = 1000}},
        {"7 bits", {.width = 204, .height = 204, .bits = 7, .dataBytes = 1000}},
        // 1,080 bytes: the headers, a 256-colour table and one end-of-picture code, which SDL would decode
        // into a 16000 x 16000 picture before the game could look at it.
        {"run-length 8, 16000 square",
         {.width = 16000,
          .height = 16000,
          .bits = 8,
          .compression = 1,
          .dataBytes = 1024 + 2,
          .dataOffset = 14 + 40 + 1024,
          .tail = {0, 1}}},
        {"run-length 4, 16000 square",
         {.width = 16000,
          .height = 16000,
          .bits = 4,
          .compression = 2,
          .dataBytes = 64 + 2,
          .dataOffset = 14 + 40 + 64,
          .tail = {0, 1}}},
    };
    TempFolder temp;
    MakeGameFolder(temp.Path());
    const auto balls = temp.Path() / "kestrum" / "graph" / "balls.bmp";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCraftedBmp(balls, c.header);
        EnvChanges env = NoDisplay;
        env.push_back({"SDL_VIDEODRIVER", "dummy"});
        const std::string named = "zarvo: sprite sheet not loaded: " + balls.string() + ": ";
        const GameRun run = RunGame(temp.Path(), env, named, 30s);
        EXPECT_FALSE(run.exited) << "the game ended: " << run.errors;
        EXPECT_NE(run.errors.find(named), std::string::npos) << run.errors;
        EXPECT_LT(run.peakKib, 150 * 1024) << "peak memory " << run.peakKib / 1024 << " MiB";
        std::cout << c.name << ": peak " << run.peakKib / 1024 << " MiB\n";
    }
}

}  // namespace
}  // namespace zarvo::sdl::test
