// Kept matches: a scripted match replays to the shared state it ended in, and damaged or foreign replays are
// refused with their line.
#include "replay_compare.h"
#include "sim_harness.h"

#include "net/build_identity.h"
#include "replay/replay_file.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zarvo::test {
namespace {

namespace fs = std::filesystem;

// Button 1 of the 800 x 600 field the test settings have.
constexpr const char* PressPlay = "move 335 225\npress\n";

// A file that cannot be opened gives an empty vector, because the stream iterator is then at its
// end at once. Binary mode keeps the bytes from being translated on the way.
std::vector<uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Opening for output cuts an existing file to nothing first, so one path can be written again for
// each case with no tail left from a longer one. The stream closes on return, which puts the bytes
// on disk before a run reads them.
void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The first state printed after the match closed: nothing of it changed between the close and the print.
JsonValue StateAtClose(const SimRun& run) {
    // The states are searched in print order, so with a state after each frame the later ones,
    // from after the close, are passed over. The script must print no state before the match is
    // open, or that one would be taken instead.
    for (const JsonValue& s : run.States())
        if (s.Num("GameState") == 0) return s;
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and an empty value goes back to the caller.
    ADD_FAILURE() << "the match never closed";
    return {};
}

// With a state after each single frame, the frame in which the match closes is printed itself,
// whichever of them it turns out to be.
std::string EveryFrameState(int frames) {
    std::string s;
    for (int i = 0; i < frames; ++i) s += "frames 1\nstate\n";
    return s;
}

TEST(Replays, AScriptedMatchReplaysToTheSharedStateItEndedIn) {
    const struct Case {
        const char* how;
        std::map<std::string, std::string> config;
        std::string match;   // from the press on
        int outsideChanges;  // frames in which `set` changed a shared field
    } cases[] = {
        {"by Escape, after wall hits, placements and a field set from outside",
         {},
         "keys Left Up\nframes 60\nset Players.2.MX 7.25\nset Players.1.Score 30\nkeys Right S\nframes 90\nkeys D W Down\nframes 45\n"
         "keys Escape\nframes 1\nkeys\nstate\n",
         1},
        {"by points", {{"FragLimit", "2"}}, "keys Left\n" + EveryFrameState(200), 0},
        {"by time, the clock carried over from before the match",
         {{"TimeLimit", "1"}},
         "set ElapsedSeconds 55\nkeys A Up\n" + EveryFrameState(220),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ProgramFolder played(ConfigText(c.config));
        // The one frame after the press lets the click take effect before the case's own keys and
        // settings come.
        const SimRun run = RunSim(played, "period 30\n" + std::string(PressPlay) + "frames 1\n" + c.match);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        const JsonValue closed = StateAtClose(run);
        const std::vector<fs::path> kept = KeptReplays(played);
        // This must stop the case when it fails, since the lines below index the first kept file.
        ASSERT_EQ(kept.size(), 1u);
        const StepCounts steps = CountSteps(kept[0]);
        // CountSteps gives zeros for a file it cannot decode, so this also shows that the file is
        // readable and holds a real stretch of play.
        EXPECT_GT(steps.moves, 30);
        // The count is of frames, not of `set` commands: the first case sets two fields before the
        // same frame and expects 1. In the timed case the one change lifts the clock to 55
        // seconds, and 220 frames of 30 ms add 6.6, which takes it past 60.
        EXPECT_EQ(steps.states, c.outsideChanges);

        // Played back elsewhere: nothing of the other folder's own settings reaches the result.
        ProgramFolder elsewhere(ConfigText({{"dispX", "1024"}, {"dispY", "768"}, {"FragLimit", "9"}}));
        const SimRun replayed = RunSim(elsewhere, "frames 1\nreplay " + kept[0].string() + "\n");
        ASSERT_EQ(replayed.status, 0) << replayed.errors;
        // The script has no `state` command, so the single state is the one that `replay` prints
        // when it is through.
        ASSERT_EQ(replayed.States().size(), 1u);
        // The display size and the frag limit are among the compared fields, so a 1024 or a 9
        // taken from this folder would fail here.
        ExpectSameSharedFields(closed, replayed.States()[0]);
    }
}

TEST(Replays, KeepHoldsTheNewestAndZeroWritesNone) {
    // Three matches are played and closed with Escape, with 40 idle frames after the first and the
    // second.
    const std::string twoMatches = "period 30\n" + std::string(PressPlay) + "frames 1\nkeys Escape\nframes 1\nkeys\n" +
                                   "frames 40\n" + PressPlay + "frames 1\nkeys Escape\nframes 1\nkeys\nframes 40\n" +
                                   PressPlay + "frames 1\nkeys Escape\nframes 1\nkeys\n";
    for (const auto& [keep, expected] : {std::pair{"2", 2u}, std::pair{"0", 0u}, std::pair{"", 3u}}) {
        SCOPED_TRACE(std::string("Keep = ") + keep);
        ProgramFolder folder;
        // "0" is text too, so it is written as a setting, which differs from writing no Keep line.
        if (*keep) {
            std::ofstream(folder.Path() / "kestrum" / "zarvo.cfg") << "[Replays]\nKeep = " << keep << "\n";
            // A file of someone else's in the folder is never removed.
            fs::create_directories(folder.Path() / "kestrum" / "replays");
            std::ofstream(folder.Path() / "kestrum" / "replays" / "notes.txt") << "mine\n";
        }
        const SimRun run = RunSim(folder, twoMatches);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.lines.size(), 0u) << "keeping a match prints nothing";
        // KeptReplays counts .zrp files alone, so notes.txt does not add to the number, and a
        // folder that does not exist counts as none.
        EXPECT_EQ(KeptReplays(folder).size(), expected);
        if (*keep) {
            EXPECT_TRUE(fs::exists(folder.Path() / "kestrum" / "replays" / "notes.txt"));
        }
    }
}

TEST(Replays, ForeignOrDamagedReplaysAreRefusedWithTheirLine) {
    ProgramFolder played;
    const SimRun run = RunSim(
        played, "period 30\n" + std::string(PressPlay) + "frames 1\nkeys Left\nframes 50\nkeys Escape\nframes 1\n");
    ASSERT_EQ(KeptReplays(played).size(), 1u) << run.errors;
    const std::vector<uint8_t> good = ReadBytes(KeptReplays(played)[0]);

    // The decoded replay is the base for three altered copies. They are encoded anew, so they are
    // well formed and must be refused for what they say; the byte vectors further down are damaged
    // directly.
    replay::ReplayRead read = replay::DecodeReplay(good, net::ThisBuild());
    ASSERT_TRUE(read.replay) << read.reason;
    replay::Replay other = *read.replay;
    other.build.version = "0.9";
    replay::Replay otherProtocol = *read.replay;
    otherProtocol.protocol = static_cast<uint16_t>(net::ProtocolVersion + 1);
    replay::Replay wrongEnd = *read.replay;
    // One changed bit in the recorded final state still decodes. It shows when the playback
    // arrives at a different end.
    wrongEnd.final.bytes[wrongEnd.final.bytes.size() - 1] ^= 0x01;

    std::vector<uint8_t> flipped = good;
    // XOR with a non-zero mask is certain to change the byte, whatever it held.
    flipped[flipped.size() / 2] ^= 0x40;
    std::vector<uint8_t> notOurs = good;
    notOurs[0] = 'X';
    const struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // The start of the reason is enough, because the check below looks for it inside the error
        // text.
        std::string reason;
    } cases[] = {
        {"another build", replay::EncodeReplay(other), "recorded by another build: zarvo 0.9"},
        {"another protocol", replay::EncodeReplay(otherProtocol), "recorded with protocol"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 7), "truncated"},
        {"a flipped byte", flipped, "damaged: its checksum does not match"},
        {"not a replay", notOurs, "not a Zarvo replay"},
        {"an end it does not reach", replay::EncodeReplay(wrongEnd), "it does not end in the state it recorded"},
        {"empty", {}, "not a Zarvo replay"},
    };
    ProgramFolder viewer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = viewer.Path() / "sent.zrp";
        WriteBytes(file, c.bytes);
        // The `state` after the replay would print a line if the script went on, so having no
        // states proves that it stopped at the refusal.
        const SimRun refused = RunSim(viewer, "frames 1\nreplay " + file.string() + "\nstate\n");
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.States().size(), 0u) << "nothing runs after a refusal";
        EXPECT_NE(refused.errors.find("zarvo: replay " + file.string() + ": " + c.reason), std::string::npos)
            << refused.errors;
    }
    const SimRun missing = RunSim(viewer, "replay " + (viewer.Path() / "none.zrp").string() + "\n");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.errors.find("none.zrp: no such file"), std::string::npos) << missing.errors;
}

}  // namespace
}  // namespace zarvo::test
