// Guards the committed sound effects: the generator remakes them byte for byte, and each is a short,
// audible 16-bit PCM file of its own that starts at once.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "synth.h"
#include "temp_folder.h"
#include "wav_file.h"

namespace fs = std::filesystem;

namespace {

const fs::path SoundDir = ZARVO_SOUND_DIR;
// Both the generator's output and the committed folder must match this set exactly, so a sound
// that is added or removed has to change here too.
const std::set<std::string> Names = {"bounce.wav", "wall.wav",  "replace.wav", "win.wav",
                                     "draw.wav",   "click.wav", "pad.wav"};

// Each byte is widened before its shift, so a high top byte never lands in the sign bit of an int.
// The bytes 80 BB 00 00 give 0xBB80 = 48000. The caller makes sure that four bytes exist at the
// offset.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// The result is unsigned, so callers reading samples cast it to int16_t: the bytes 00 80 give
// 32768, which becomes -32768.
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

TEST(CommittedSounds, TheGeneratorRemakesEveryFileByteForByte) {
    zarvo::test::TempFolder out("soundgen");
    // The inner quotes keep a path with spaces as one argument for the shell. WEXITSTATUS means
    // something only after a normal exit, hence the WIFEXITED test first.
    const int status = std::system(("\"" SOUNDGEN_EXE "\" \"" + out.Path().string() + "\"").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::set<std::string> made;
    for (const auto& entry : fs::directory_iterator(out.Path())) made.insert(entry.path().filename().string());
    EXPECT_EQ(made, Names);
    std::set<std::string> committed;
    for (const auto& entry : fs::directory_iterator(SoundDir)) committed.insert(entry.path().filename().string());
    EXPECT_EQ(committed, Names) << "kestrum/sound holds exactly what the generator makes";
    for (const std::string& name : Names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(soundgen::ReadFileBytes(out / name), soundgen::ReadFileBytes(SoundDir / name))
            << "run zarvo-soundgen kestrum/sound and commit the result";
    }
}

TEST(CommittedSounds, EachIsShortPcmAudibleFromItsFirstMillisecondAndItsOwn) {
    // The samples as text: a set of byte vectors makes GCC 12 at -O3 misread their ordering's memcmp
    // (-Wstringop-overread).
    std::set<std::string> seen;
    for (const std::string& name : Names) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> b = soundgen::ReadFileBytes(SoundDir / name);
        // Fatal, because the checks below index into the 44 header bytes without looking at the
        // size again.
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(Le16(b, 20), 1) << "PCM";
        EXPECT_EQ(Le16(b, 22), 1) << "mono";
        EXPECT_EQ(Le32(b, 24), 48000u);
        EXPECT_EQ(Le16(b, 34), 16);
        const uint32_t data = Le32(b, 40);
        // The header and the samples make up the whole file, so no further chunk follows the data.
        EXPECT_EQ(data + 44, b.size());
        const size_t samples = data / 2;
        EXPECT_GT(samples, 0u);
        EXPECT_LE(samples, static_cast<size_t>(soundgen::MaxSamples)) << "at most 0.5 s";
        int peak = 0, firstMsPeak = 0;
        for (size_t i = 0; i < samples; ++i) {
            // The cast restores the sign, and abs then works on an int, so even -32768 has a valid
            // absolute value of 32768.
            const int s = std::abs(static_cast<int16_t>(Le16(b, 44 + 2 * i)));
            peak = std::max(peak, s);
            // At 48000 samples a second, the first millisecond is samples 0 to 47.
            if (i < 48) firstMsPeak = std::max(firstMsPeak, s);
        }
        EXPECT_GT(peak, 8000) << "loud enough to hear over the others";
        EXPECT_GT(firstMsPeak, 100) << "the sound starts with its first millisecond";
        EXPECT_LT(std::abs(static_cast<int16_t>(Le16(b, b.size() - 2))), 200) << "ends faded out, no click";
        // insert reports false when the same samples were already seen under another name. The
        // header is left out, so only the sound itself counts.
        EXPECT_TRUE(seen.insert(std::string(b.begin() + 44, b.end())).second) << "a sound of its own";
    }
}

TEST(Synth, SineIsCloseToTheRealOneOverAWholeTurn) {
    double worst = 0;
    // Runs from -1 to 3 turns in steps of a thousandth, so negative angles and the wrap past a
    // full turn are covered as well.
    for (int i = -1000; i <= 3000; ++i) {
        const double t = i / 1000.0;
        worst = std::max(worst, std::fabs(soundgen::SineTurns(t) - std::sin(2 * M_PI * t)));
    }
    EXPECT_LT(worst, 1e-6);
}

}  // namespace
