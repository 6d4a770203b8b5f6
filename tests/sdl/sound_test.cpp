// The mixer on SDL's disk driver: what a played effect puts in the output, where it is panned, and the
// ways opening fails.
#include "sdl_sound.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace zarvo::sdl {
namespace {

const std::filesystem::path SoundFolder = std::filesystem::path(ZARVO_KESTRUM_DIR) / "sound";

// Left and right loudness of what the disk driver wrote: headerless 16-bit stereo.
struct Loudness {
    double left = 0, right = 0;
};

// Adds up the absolute value of each sample per channel, so a channel stays at 0 only if it is
// silent throughout. A missing or empty file also measures as 0 on both sides.
Loudness Measure(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Loudness l;
    // Adding to i rather than subtracting from the unsigned size keeps an empty file from wrapping
    // round. An incomplete last frame is left out.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        int16_t left = 0, right = 0;
        std::memcpy(&left, &bytes[i], 2);
        std::memcpy(&right, &bytes[i + 2], 2);
        l.left += std::abs(left);
        l.right += std::abs(right);
    }
    return l;
}

class DiskAudio : public ::testing::Test {
protected:
    // SDL reads these variables when its audio starts, so they have to be in place before a test
    // calls Open.
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.string().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    // Plays one effect and lets the driver write it out.
    Loudness PlayAndMeasure(EffectKind kind, int32_t pan, int32_t volume = 100) {
        {
            // The inner block destroys the player before Measure opens the file it was writing to.
            SdlSound sound;
            const auto failure = sound.Open(SoundFolder, volume);
            // ASSERT_FALSE would not compile here, because gtest's fatal checks need a function
            // that returns void.
            EXPECT_FALSE(failure) << *failure;
            sound.Play({kind, 1, 1, pan});
            std::this_thread::sleep_for(std::chrono::milliseconds(350));
        }
        return Measure(output);
    }

    // Has to stay above output, whose initializer uses it: members are built in the order they are
    // declared.
    test::TempFolder folder{"sound"};
    std::filesystem::path output = folder / "out.raw";
};

TEST_F(DiskAudio, AnEffectIsHeardWhereItsPanPutsIt) {
    const struct {
        int32_t pan;
        bool left, right;
    } cases[] = {{-100, true, false}, {100, false, true}, {0, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pan);
        const Loudness l = PlayAndMeasure(EffectKind::Wall, c.pan);
        EXPECT_EQ(l.left > 0, c.left);
        EXPECT_EQ(l.right > 0, c.right);
        if (c.pan == 0) {
            // Exact equality holds for doubles here, since both are sums of whole numbers far
            // below 2^53.
            EXPECT_EQ(l.left, l.right);
        }
    }
}

TEST_F(DiskAudio, VolumeScalesTheOutput) {
    const Loudness full = PlayAndMeasure(EffectKind::Bounce, 0, 100);
    const Loudness quarter = PlayAndMeasure(EffectKind::Bounce, 0, 25);
    // Stops the test before a silent run becomes a division by zero. The ratio below may lie
    // between 0.22 and 0.28.
    ASSERT_GT(full.left, 0);
    EXPECT_NEAR(quarter.left / full.left, 0.25, 0.03);
}

TEST_F(DiskAudio, WithoutItsSoundFilesTheDeviceStaysClosedAndSaysWhich) {
    SdlSound sound;
    const auto failure = sound.Open(folder / "nothing-here", 80);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("cannot read"), std::string::npos) << *failure;
    EXPECT_NE(failure->find("bounce.wav"), std::string::npos) << *failure;
    EXPECT_FALSE(sound.IsOpen());
    sound.Play({EffectKind::Wall, 1, 1, 0});  // nothing to play on, and no harm
}

TEST(SoundDevice, ADriverThatCannotStartGivesItsReason) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SdlSound sound;
    const auto failure = sound.Open(SoundFolder, 80);
    // Unset before the first assertion: a failing ASSERT_TRUE leaves the test at once and would
    // pass the bad driver name on to later tests.
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->empty());
    EXPECT_FALSE(sound.IsOpen());
}

// The side away from the pan is lowered and the near side keeps 255. At 50 the left gets 255 * 50
// / 100 = 127.5, cut to 127. A pan of 300 counts as 100.
TEST(SoundDevice, PanLevels) {
    const struct {
        int32_t pan;
        uint8_t left, right;
    } cases[] = {{0, 255, 255}, {-100, 255, 0}, {100, 0, 255}, {50, 127, 255}, {-50, 255, 127}, {300, 0, 255}};
    for (const auto& c : cases) EXPECT_EQ(PanLevels(c.pan), std::make_pair(c.left, c.right)) << c.pan;
}

}  // namespace
}  // namespace zarvo::sdl
