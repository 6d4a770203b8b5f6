// Pads, remapped keys and zarvo.cfg through the driver: slots, dead zone, merging, Start and Back per screen.
#include "sim_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace zarvo::test {
namespace {

// Plays text scripts through the driver and checks how pads, rebound keys and zarvo.cfg act on the
// game. A test makes a ProgramFolder, may write zarvo.cfg into it, and hands it to RunSim, so the
// file must be written before the run that is to read it. Each run adds its pads again, while the
// folder and its file carry over to the next run of the same test. Scripts count players from 1 in
// `set`, but paths into the printed state count from 0. With this prefix one frame is one tick of
// an open match.
const std::string OneTickPerFrame = "period 30\nset GameState 4\nset tmrMove true\n";

// Replaces the whole file, so settings from an earlier call in the same test are gone. Binary mode
// keeps \r\n and \n as written. The temporary stream closes at the end of the statement, which
// puts the text on disk before the next run.
void WriteExtra(const ProgramFolder& folder, const std::string& text) {
    std::ofstream(folder.Path() / "kestrum" / "zarvo.cfg", std::ios::binary) << text;
}

// The keys' speed changes in one tick, friction taken out: {player 1 MX, MY, player 2 MX, MY}.
std::array<double, 4> SpeedsAfterOneTick(const ProgramFolder& folder, const std::string& input) {
    // Taken by value, so the state outlives the run it comes from. The input stands before the
    // single frame and therefore acts in its tick.
    const auto s = RunSim(folder, OneTickPerFrame + input + "frames 1\nstate\n").States().at(0);
    // A tick divides speeds by 1.03 after the keys have acted: a push of 1 is printed as about
    // 0.971, and multiplying back and rounding gives 1 again.
    const auto unit = [&](const char* path) { return std::round(s.Num(path) * 1.03); };
    return {unit("Players.0.MX"), unit("Players.0.MY"), unit("Players.1.MX"), unit("Players.1.MY")};
}

using Speeds = std::array<double, 4>;

TEST(Pads, SlotsFollowTheSettingAndAThirdPadIsIgnored) {
    ProgramFolder folder;
    // Default: the first pad steers player 2, the second player 1; the third steers nothing.
    EXPECT_EQ(SpeedsAfterOneTick(folder, "pad add 7\npad add 9\npad add 11\n"
                                         "pad button 7 dpleft down\npad button 9 dpright down\n"
                                         "pad button 11 dpup down\n"),
              (Speeds{1, 0, -1, 0}));
    // The same first pad now steers player 1 and the second player 2. The line ends are \r\n here
    // and plain \n in other tests, and both must be read.
    WriteExtra(folder, "[Pads]\r\nFirstPadPlays = 1\r\n");
    EXPECT_EQ(SpeedsAfterOneTick(folder, "pad add 7\npad add 9\npad button 7 dpleft down\npad button 9 dpdown down\n"),
              (Speeds{-1, 0, 0, 1}));
}

TEST(Pads, TheStickActsPerAxisBeyondTheDeadZone) {
    ProgramFolder folder;
    // 8000 is still inside the dead zone and 8001 is outside. A full push gives the same speed as
    // 8001, so an axis acts like a key that is down or up. Positive lefty is down.
    const struct {
        const char* axis;
        int value;
        Speeds speeds;
    } cases[] = {
        {"leftx", 8000, {0, 0, 0, 0}},   {"leftx", -8000, {0, 0, 0, 0}}, {"leftx", 8001, {0, 0, 1, 0}},
        {"leftx", -8001, {0, 0, -1, 0}}, {"lefty", 32767, {0, 0, 0, 1}}, {"lefty", -32768, {0, 0, 0, -1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeedsAfterOneTick(
                      folder, "pad add 1\npad axis 1 " + std::string(c.axis) + " " + std::to_string(c.value) + "\n"),
                  c.speeds)
            << c.axis << " " << c.value;
    // Back to the centre lets go.
    EXPECT_EQ(SpeedsAfterOneTick(folder, "pad add 1\npad axis 1 leftx 20000\npad axis 1 leftx 0\n"), (Speeds{}));
}

TEST(Pads, APadAddsToTheKeysHeldAndNeverDoublesThem) {
    ProgramFolder folder;
    // A (player 2 left) held on the keyboard and on the pad counts once; against D they cancel out.
    EXPECT_EQ(SpeedsAfterOneTick(folder, "keys A Left\npad add 1\npad button 1 dpleft down\n"), (Speeds{-1, 0, -1, 0}));
    // The pad's left and the keyboard's D meet as opposite directions of player 2, so the sum is
    // 0.
    EXPECT_EQ(SpeedsAfterOneTick(folder, "keys D\npad add 1\npad button 1 dpleft down\n"), (Speeds{}));
    // D-pad and stick together also count once.
    EXPECT_EQ(SpeedsAfterOneTick(folder, "pad add 1\npad button 1 dpup down\npad axis 1 lefty -30000\n"),
              (Speeds{0, 0, 0, -1}));
}

TEST(Pads, UnpluggedMidMatchItsKeysAreReleasedAndItsSlotFreed) {
    ProgramFolder folder;
    // Pad 3 comes first and gets player 2, pad 4 gets player 1. Two ticks with right held give 1 /
    // 1.03 = 0.97, then 1.97 / 1.03 = 1.91; after the removal two ticks of friction alone leave
    // about 1.80.
    const auto s = RunSim(folder, OneTickPerFrame + "pad add 3\npad add 4\npad button 3 dpright down\n"
                                                    "frames 2\nstate\npad remove 3\nframes 2\nstate\n"
                                                    "pad add 5\npad button 5 dpdown down\nframes 1\nstate\n")
                       .States();
    // Stops here if a state is missing, because the indexes below are not checked.
    ASSERT_EQ(s.size(), 3u);
    EXPECT_GT(s[0].Num("Players.1.MX"), 1.5);
    EXPECT_LT(s[1].Num("Players.1.MX"), s[0].Num("Players.1.MX")) << "no longer pushed: friction only";
    EXPECT_EQ(s[1].Num("GameState"), 4) << "the match goes on";
    EXPECT_GT(s[2].Num("Players.1.MY"), 0.5) << "the new pad takes the freed slot, player 2's";
    // Pad 4 keeps its own slot when pad 3 goes. Had it moved up to player 2, the new pad would
    // steer player 1 and this speed would not be 0.
    EXPECT_EQ(s[2].Num("Players.0.MY"), 0);
}

TEST(Pads, StartActsPerScreenAndNeverEndsTheProgram) {
    ProgramFolder folder;
    // In a match: closed as by Escape in the keyboard step, both timers off, the result of a 0:0 match.
    const auto match = RunSim(folder, "set GameState 4\nset tmrMove true\nset tmrTimeLimit true\npad add 1\n"
                                      "pad button 1 start down\nframes 1\nstate\n")
                           .States()
                           .at(0);
    EXPECT_EQ(match.Num("GameState"), 0);
    EXPECT_FALSE(match.Flag("tmrMove"));
    EXPECT_FALSE(match.Flag("tmrTimeLimit"));
    // 3 is the number of Draw.
    EXPECT_EQ(match.Num("MatchResult"), 3);

    for (const char* screen : {"StateNotYet", "StateCredits", "StateBlank"}) {
        // The second press needs the release before it, since only a change from up to down counts
        // as a press. The first press leads back to the menu and the second one starts a match
        // from there.
        const SimRun run = RunSim(folder, std::string("set GameState ") + screen +
                                              "\npad add 1\npad button 1 start down\nframes 1\nstate\n"
                                              "pad button 1 start up\npad button 1 start down\nframes 1\nstate\n");
        const auto s = run.States();
        ASSERT_EQ(s.size(), 2u) << screen;
        EXPECT_EQ(s[0].Num("GameState"), 0) << screen;
        EXPECT_EQ(s[1].Num("GameState"), 4) << screen << ": the next press on the menu starts a match";
        EXPECT_TRUE(s[1].Flag("Running")) << screen;
        // The driver reports an ended program on standard error, so the word must be absent there.
        EXPECT_EQ(run.errors.find("ended"), std::string::npos) << screen;
    }

    // On the menu: a match as by button 1; the same press, held, does not close it again.
    const auto menu =
        RunSim(folder,
               "pad add 1\npad button 1 start down\nframes 3\nstate\npad button 1 start down\nframes 1\nstate\n")
            .States();
    // The button stays down for three frames. If being held counted as a press, a later frame
    // would close the match that the first one opened.
    EXPECT_EQ(menu.at(0).Num("GameState"), 4);
    EXPECT_TRUE(menu.at(0).Flag("tmrMove"));
    EXPECT_TRUE(menu.at(0).Flag("tmrTimeLimit"));
    EXPECT_EQ(menu.at(1).Num("GameState"), 4) << "a repeated down without an up is no new press";

    // A third pad's Start does nothing.
    const auto third =
        RunSim(folder, "pad add 1\npad add 2\npad add 3\npad button 3 start down\nframes 1\nstate\n").States().at(0);
    // Both slots are taken by pads 1 and 2, so the screen stays on the menu.
    EXPECT_EQ(third.Num("GameState"), 0);
}

TEST(Pads, BackHoldsTabAndNothingActsWhileTheProgramWaitsForExit) {
    ProgramFolder folder;
    // One flip per tick while held: on, off, on after three ticks.
    const auto s = RunSim(folder, OneTickPerFrame + "pad add 1\npad button 1 back down\nframes 3\nstate\n"
                                                    "pad button 1 back up\nframes 2\nstate\n")
                       .States();
    EXPECT_TRUE(s.at(0).Flag("ShowDebug")) << "three ticks held, three flips";
    EXPECT_TRUE(s.at(1).Flag("ShowDebug")) << "released: no more flips";

    // Without a keyboard the screen loop never runs: Start does nothing and the program waits for Exit.
    const SimRun waiting = RunSim(folder, "nokeyboard\npad add 1\npad button 1 start down\nframes 2\nstate\n");
    // Still the menu, although the same press starts a match when there is a keyboard.
    EXPECT_EQ(waiting.States().at(0).Num("GameState"), 0);
    EXPECT_FALSE(waiting.States().at(0).Flag("tmrMove"));
}

// Picks the drawn texts that begin with "Pad: " and joins each with its whole-number position and
// font, as in "Pad: blue 10 580 debug". Draw order is kept, and an empty list means that no notice
// was on screen.
std::vector<std::string> PadNotices(const SimRun& run) {
    std::vector<std::string> texts;
    for (const auto& d : run.Draws())
        if (d.Str("op") == "text" && d.Str("text").rfind("Pad: ", 0) == 0)
            texts.push_back(d.Str("text") + " " + std::to_string(int(d.Num("x"))) + " " +
                            std::to_string(int(d.Num("y"))) + " " + d.Str("font"));
    return texts;
}

TEST(Pads, TheNoticeTheLightAndTheRumble) {
    ProgramFolder folder;
    using Texts = std::vector<std::string>;
    EXPECT_EQ(PadNotices(RunSim(folder, "pad add 4\nframes 1\ndraws\n")), (Texts{"Pad: blue 10 580 debug"}));
    // The list holds one entry, so the second pad's notice replaces the first one's and is not
    // drawn beside it.
    EXPECT_EQ(PadNotices(RunSim(folder, "pad add 4\nframes 1\npad add 6\nframes 1\ndraws\n")),
              (Texts{"Pad: green 10 580 debug"}));
    // Shown for 3 s: 2990 ms after, still; 3000 ms after, gone; gone also once its pad is removed.
    EXPECT_EQ(PadNotices(RunSim(folder, "period 10\npad add 4\nframes 300\ndraws\n")).size(), 1u);
    // The last of 301 frames comes 300 periods of 10 ms after the first, which is exactly 3000 ms,
    // and that moment is already too late.
    EXPECT_TRUE(PadNotices(RunSim(folder, "period 10\npad add 4\nframes 301\ndraws\n")).empty());
    EXPECT_TRUE(PadNotices(RunSim(folder, "pad add 4\nframes 1\npad remove 4\nframes 1\ndraws\n")).empty());

    // Pad 4 steers player 2, the one sent into the wall, so the rumble must carry its number. The
    // light colours agree with the notices: blue for the first pad, green for the second.
    const SimRun run = RunSim(folder, OneTickPerFrame + "pad add 4\npad add 6\n"
                                                        // Player 2 against the left wall.
                                                        "set Players.2.X 52\nset Players.2.MX -5\nframes 1\npads\n");
    const auto& out = run.lines;
    const auto has = [&](const std::string& line) { return std::find(out.begin(), out.end(), line) != out.end(); };
    EXPECT_TRUE(has("{\"light\":4,\"r\":0,\"g\":0,\"b\":220}"));
    EXPECT_TRUE(has("{\"light\":6,\"r\":0,\"g\":220,\"b\":0}"));
    EXPECT_TRUE(has("{\"rumble\":4,\"low\":32768,\"high\":32768,\"ms\":150}"));

    WriteExtra(folder, "[Pads]\nRumble = 0\n");
    const SimRun quiet = RunSim(folder, OneTickPerFrame + "pad add 4\nset Players.2.X 52\nset Players.2.MX -5\n"
                                                          "frames 1\nstate\npads\n");
    // Proves that the wall was reached. Without it, the missing rumble below would say nothing
    // about the setting.
    EXPECT_EQ(quiet.States().at(0).Num("Players.0.Score"), 1) << "the wall was hit";
    for (const auto& line : quiet.lines) EXPECT_EQ(line.find("rumble"), std::string::npos) << line;
}

TEST(Keys, ReboundKeysActAndTheDefaultsTheyReplaceDoNot) {
    ProgramFolder folder;
    // Left is free for player 2 because player 1's left has moved to Keypad 4. Scripts write the
    // blank in a key name as an underscore, and the case of the letters does not matter.
    WriteExtra(folder, "[Keys]\nPlayer1Left = Keypad 4\nPlayer2Up = Left\nPlayer1Right = Space\n");
    EXPECT_EQ(SpeedsAfterOneTick(folder, "keys Keypad_4 Space\n"), (Speeds{0, 0, 0, 0})) << "Left+Right cancel";
    EXPECT_EQ(SpeedsAfterOneTick(folder, "keys keypad_4\n"), (Speeds{-1, 0, 0, 0}));
    EXPECT_EQ(SpeedsAfterOneTick(folder, "keys Left\n"), (Speeds{0, 0, 0, -1})) << "Left now moves player 2 up";
    // W was player 2's up and Right was player 1's right; both actions now have other keys.
    EXPECT_EQ(SpeedsAfterOneTick(folder, "keys W Right\n"), (Speeds{})) << "rebound defaults no longer act";
    const SimRun run = RunSim(folder, "frames 1\nlog\n");
    EXPECT_TRUE(run.errors.empty()) << run.errors;
}

TEST(Keys, RefusedBindingsAreLoggedAfterTheDisplayLineAndKeepTheirDefaults) {
    ProgramFolder folder;
    WriteExtra(folder, "[Keys]\nPlayer1Left = Escape\nPlayer2Down = A\nPlayer1Up = F11\n");
    const SimRun run = RunSim(folder, OneTickPerFrame + "keys Left S W\nframes 1\nstate\nlog\n");
    const auto s = run.States().at(0);
    // One push after friction is 1 / 1.03, about -0.97 to the left, so the default key did act.
    EXPECT_LT(s.Num("Players.0.MX"), -0.9) << "Left kept";
    // S and W cancel only if S still means down. With S unbound, W alone would leave a speed
    // upward.
    EXPECT_EQ(s.Num("Players.1.MY"), 0) << "S kept for player 2 down, against W up";
    EXPECT_EQ(s.Num("GameState"), 4);
    const auto log = run.Strings();
    const auto working = std::find_if(log.begin(), log.end(),
                                      [](const std::string& l) { return l.rfind("Working Fullscreen ", 0) == 0; });
    // Both checks must stop the test, as the lines below read the three entries that follow the
    // found one.
    ASSERT_NE(working, log.end());
    ASSERT_GE(log.end() - working, 4);
    EXPECT_EQ(working[1], "Keys: Player1Left refused, default kept");
    EXPECT_EQ(working[2], "Keys: Player1Up refused, default kept");
    EXPECT_EQ(working[3], "Keys: Player2Down refused, default kept");
    // A normal start never shows the log: standard error says it too, with the reason.
    EXPECT_EQ(
        run.errors,
        "zarvo: zarvo.cfg: line 2: Player1Left = \"Escape\" refused: the game keeps that key for itself; Left kept\n"
        "zarvo: zarvo.cfg: line 4: Player1Up = \"F11\" refused: the game keeps that key for itself; Up kept\n"
        "zarvo: zarvo.cfg: line 3: Player2Down = \"A\" refused: Player2Left has that key; S kept\n");
}

TEST(ExtraSettings, MissingOrBrokenFilesGiveTheDefaultsAndAtMostOneLineEach) {
    ProgramFolder folder;
    const std::string script = "frames 1\npads\nstate\n";
    const SimRun none = RunSim(folder, script);
    EXPECT_EQ(none.errors, "");
    // The display record is the first line the script prints, ahead of the state.
    EXPECT_EQ(none.lines.at(0), "{\"windowed\":false,\"maxFrameRate\":0}");

    WriteExtra(folder, "[Display]\nWindowed = 1\nMaxFrameRate = 144\n");
    EXPECT_EQ(RunSim(folder, script).lines.at(0), "{\"windowed\":true,\"maxFrameRate\":144}");

    WriteExtra(folder, "[Display]\nWindowed = yes\nMaxFrameRate = 144\n[Pads]\nFirstPadPlays = 3\n");
    const SimRun bad = RunSim(folder, script);
    EXPECT_EQ(bad.lines.at(0), "{\"windowed\":false,\"maxFrameRate\":144}") << "only the bad value is replaced";
    // One line for Windowed and one for FirstPadPlays; the valid MaxFrameRate adds none.
    EXPECT_EQ(std::count(bad.errors.begin(), bad.errors.end(), '\n'), 2) << bad.errors;
    EXPECT_EQ(bad.errors.rfind("zarvo: zarvo.cfg: ", 0), 0u) << bad.errors;
    EXPECT_EQ(bad.States().at(0).Num("GameState"), 0) << "never the error path";

    // A folder in place of the file: every default, one line, and the game runs on.
    std::filesystem::remove(folder.Path() / "kestrum" / "zarvo.cfg");
    // The file from the step above has to be removed first, because a folder cannot be made under
    // a name that a file holds.
    std::filesystem::create_directory(folder.Path() / "kestrum" / "zarvo.cfg");
    const SimRun folderRun = RunSim(folder, script);
    EXPECT_EQ(folderRun.lines.at(0), "{\"windowed\":false,\"maxFrameRate\":0}");
    EXPECT_EQ(folderRun.errors, "zarvo: zarvo.cfg: not a file, defaults used\n");
    EXPECT_TRUE(folderRun.States().at(0).Flag("Running"));
}

TEST(Driver, KeysBeyondTheSharedTenNeedAFileThatCanBindThem) {
    ProgramFolder folder;
    // Status 2 means that the driver refused the script. Space is no default key, and there is no
    // zarvo.cfg yet that could bind it.
    EXPECT_EQ(RunSim(folder, "keys Space\nframes 1\n").status, 2);
    EXPECT_EQ(RunSim(folder, "pad button 1 select down\nframes 1\n").status, 2);
    // One above 32767, the highest axis value.
    EXPECT_EQ(RunSim(folder, "pad axis 1 leftx 32768\nframes 1\n").status, 2);
    EXPECT_EQ(RunSim(folder, "pad add -1\nframes 1\n").status, 2);
    // An empty file binds nothing, yet its presence is enough to let the script name further keys.
    // A name that is no key is still refused.
    WriteExtra(folder, "");
    EXPECT_EQ(RunSim(folder, "keys Space Left_Shift\nframes 1\n").status, 0);
    EXPECT_EQ(RunSim(folder, "keys Nokey\nframes 1\n").status, 2);
}

}  // namespace
}  // namespace zarvo::test
