// When each sound fires, through the driver's `sounds`: the tick, the pan, and nothing twice.
#include "sim_harness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zarvo::test {
namespace {

// Stages game events by script, asks the driver for `sounds` and compares the reported name, tick
// and pan with the expected list. Sounds() boils a run down to short strings, so missing, extra or
// misordered sounds all fail the same comparison. The table goes through the single effects; the
// tests after it check that a call empties what was collected and that volume zero gives nothing.
// Scripts that need ticks put OneTickPerFrame before their `frames` commands.
const std::string OneTickPerFrame = "period 30\nset GameState 4\nset tmrMove true\n";

// The `sounds` lines of a run, as "name tick pan".
std::vector<std::string> Sounds(const SimRun& run) {
    std::vector<std::string> out;
    for (const std::string& line : run.lines) {
        // Every line is parsed, other commands' output included; a `state` line is dropped because
        // it has no sound key.
        const JsonValue v = JsonValue::Parse(line);
        if (!v.fields.contains("sound")) continue;
        // Casting to whole numbers gives "wall 1 -87", without the decimals std::to_string adds to
        // a double.
        out.push_back(v.Str("sound") + " " + std::to_string(static_cast<int64_t>(v.Num("tick"))) + " " +
                      std::to_string(static_cast<int64_t>(v.Num("pan"))));
    }
    return out;
}

// x 60 and x 740 lie equally far from the edges of the 800 wide field, so the two wall hits must
// pan to -87 and 87. With FragLimit 1 the same left hit also gives a win within tick 1, listed
// after the wall.
TEST(Sounds, EachEffectAtItsTick) {
    const struct Case {
        const char* what;
        std::map<std::string, std::string> config;
        std::string script;
        std::vector<std::string> sounds;
    } cases[] = {
        {"a wall hit on the left, and the re-placement 32 ticks later",
         {},
         OneTickPerFrame + "set Players.1.X 60\nset Players.1.MX -10\nframes 40\nsounds\n",
         {"wall 1 -87", "replace 33 0"}},
        {"a wall hit on the right by player 2",
         {},
         OneTickPerFrame + "set Players.2.X 740\nset Players.2.MX 12\nframes 1\nsounds\n",
         {"wall 1 87"}},
        {"balls touching, panned from their x",
         {},
         OneTickPerFrame + "set Players.1.X 300\nset Players.1.Y 300\nset Players.2.X 402\nset Players.2.Y 300\n"
                           "set Players.1.MX 1\nframes 3\nsounds\n",
         {"bounce 1 -12"}},
        {"a touch that exchanges equal speeds is silent",
         {},
         OneTickPerFrame + "set Players.1.X 300\nset Players.1.Y 300\nset Players.2.X 402\nset Players.2.Y 300\n"
                           "set Players.1.MX 1\nset Players.2.MX 1\nframes 3\nsounds\n",
         {}},
        {"the point limit: the wall, then the winner",
         {{"FragLimit", "1"}},
         OneTickPerFrame + "set Players.1.X 60\nset Players.1.MX -10\nframes 1\nsounds\n",
         {"wall 1 -87", "win 1 0"}},
        {"Escape at equal scores: a draw",
         {},
         OneTickPerFrame + "frames 2\nkeys Escape\nframes 1\nkeys\nframes 3\nsounds\n",
         {"draw 3 0"}},
        {"the time limit closes after the 34th tick",
         {{"TimeLimit", "1"}},
         OneTickPerFrame + "set tmrTimeLimit true\nset ElapsedSeconds 59\nset Players.2.Score 2\nframes 40\nsounds\n",
         {"win 34 0"}},
        {"a menu button clicked before any tick, a click beside it silent",
         {},
         "move 300 221\npress\nframes 1\nmove 331 221\npress\nframes 1\nsounds\n",
         {"click 0 0"}},
        {"a pad plugged in", {}, "pad add 4\nframes 1\nsounds\n", {"pad 0 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder(ConfigText(c.config));
        const SimRun run = RunSim(folder, c.script);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(Sounds(run), c.sounds);
    }
}

TEST(Sounds, EachCallPrintsOnlyWhatCameSinceTheLastAndTheRestOfTheOutputIsUnchanged) {
    ProgramFolder folder;
    // The second `sounds` follows the first with no frame between and must print nothing, which
    // leaves three lines: wall, state, replace.
    const std::string script =
        OneTickPerFrame + "set Players.1.X 60\nset Players.1.MX -10\nframes 1\nsounds\nsounds\nframes 40\nstate\n";
    const SimRun withSounds = RunSim(folder, script + "sounds\n");
    EXPECT_EQ(Sounds(withSounds), (std::vector<std::string>{"wall 1 -87", "replace 33 0"}));
    ASSERT_EQ(withSounds.lines.size(), 3u);
    EXPECT_EQ(withSounds.lines[0], R"({"sound":"wall","tick":1,"pan":-87})");
    // 41 frames equal the 1 + 40 of the other run, so both `state` lines describe the same moment.
    const SimRun without =
        RunSim(folder, OneTickPerFrame + "set Players.1.X 60\nset Players.1.MX -10\nframes 41\nstate\n");
    ASSERT_EQ(without.lines.size(), 1u);
    EXPECT_EQ(without.lines[0], withSounds.lines[1]) << "asking for sounds changes nothing else";
}

TEST(Sounds, VolumeZeroOpensNoDeviceAndHearsNothing) {
    ProgramFolder folder;
    std::ofstream(folder.Path() / "kestrum" / "zarvo.cfg", std::ios::binary) << "[Sound]\r\nVolume = 0\r\n";
    // The pad and the wall hit are heard in the table's cases, so an empty list here comes from
    // the volume.
    const SimRun run = RunSim(folder, "pad add 4\nmove 331 221\npress\nframes 1\n" + OneTickPerFrame +
                                          "set Players.1.X 60\nset Players.1.MX -10\nframes 5\nsounds\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(Sounds(run).empty());
    EXPECT_EQ(run.errors.find("no sound"), std::string::npos) << "silence asked for is no failure";
}

}  // namespace
}  // namespace zarvo::test
