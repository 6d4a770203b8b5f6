// Pads as players: slots, the dead zone, the keys merged beside the keyboard, Start, the notice, rumble, light.
#include "core/key_bindings.h"
#include "core/keyboard_device.h"
#include "core/pad_mapping.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

// Drives PadMapping as a stream of pad events and checks what it derives from them. Add gives a
// pad one of two player slots, Button and Axis record what that pad holds, and MergeInto turns the
// held directions into the key slots of its player. The notice, rumble and light are looked up
// through the same slots, so a pad without one has no effect. Times are passed in by the caller,
// which lets the tests choose the moment exactly.
KeyState Merged(const PadMapping& pads, KeyState keys = {}) {
    pads.MergeInto(keys);
    return keys;
}

// 0x80 is the value the mapping writes for a held key. Whole key states are compared, so an
// unexpected extra key fails a test as well.
KeyState Only(std::initializer_list<int> scans) {
    KeyState keys{};
    for (int s : scans) keys[static_cast<size_t>(s)] = 0x80;
    return keys;
}

// With the setting at 2 the first pad becomes player 2 and the second player 1; with 1 it is the
// other way round. Add returns the player, or 0 when no slot was given.
TEST(PadSlots, NewPadsTakeSlotsInTheOrderTheSettingGives) {
    const struct {
        int firstPadPlays;
        int first, second;
    } cases[] = {{2, 2, 1}, {1, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstPadPlays);
        PadMapping pads(c.firstPadPlays, true);
        EXPECT_EQ(pads.Add(10, 0), c.first);
        EXPECT_EQ(pads.Add(11, 0), c.second);
        EXPECT_EQ(pads.Add(12, 0), 0) << "a third pad is ignored";
        EXPECT_EQ(pads.PlayerOf(10), c.first);
        EXPECT_EQ(pads.PlayerOf(11), c.second);
        EXPECT_EQ(pads.PlayerOf(12), 0);
        EXPECT_EQ(pads.PadOf(c.first), 10);
        EXPECT_EQ(pads.PadOf(c.second), 11);

        // A removed pad frees its slot at once; the next new pad takes the first free slot.
        pads.Remove(10);
        EXPECT_EQ(pads.PadOf(c.first), std::nullopt);
        EXPECT_EQ(pads.Add(13, 0), c.first);
        pads.Remove(11);
        pads.Remove(13);
        // With both slots empty the setting's order applies afresh, whichever pad left first.
        EXPECT_EQ(pads.Add(14, 0), c.first);
        EXPECT_EQ(pads.Add(15, 0), c.second);
    }
}

TEST(PadSlots, AKnownPadAddedAgainKeepsItsSlotAndUnknownPadsDoNothing) {
    PadMapping pads(2, true);
    EXPECT_EQ(pads.Add(7, 0), 2);
    // 0 here means that no new slot was given, not that the pad has none. PlayerOf tells the two
    // apart.
    EXPECT_EQ(pads.Add(7, 0), 0);
    EXPECT_EQ(pads.PlayerOf(7), 2);
    EXPECT_EQ(pads.PadOf(1), std::nullopt);
    pads.Remove(99);
    EXPECT_FALSE(pads.Button(99, PadButton::Start, true).StartPressed);
    pads.Button(99, PadButton::DpadLeft, true);
    pads.Axis(99, PadAxis::LeftX, -32768);
    EXPECT_EQ(Merged(pads), KeyState{});
    // Players are numbered 1 and 2; numbers outside that range give no pad rather than an error.
    EXPECT_EQ(pads.PadOf(0), std::nullopt);
    EXPECT_EQ(pads.PadOf(3), std::nullopt);
}

TEST(PadKeys, DpadAndStickHoldTheirPlayersDirections) {
    PadMapping pads(2, true);
    pads.Add(1, 0);  // player 2
    pads.Add(2, 0);  // player 1
    pads.Button(1, PadButton::DpadLeft, true);
    pads.Button(2, PadButton::DpadDown, true);
    // Player 2's directions land on the letter keys and player 1's on the arrows, so each pad
    // reaches only its own player.
    EXPECT_EQ(Merged(pads), Only({Scan::A, Scan::Down}));
    pads.Button(1, PadButton::DpadLeft, false);
    pads.Button(1, PadButton::DpadRight, true);
    pads.Button(1, PadButton::DpadUp, true);
    pads.Button(2, PadButton::DpadDown, false);
    pads.Button(2, PadButton::DpadLeft, true);
    EXPECT_EQ(Merged(pads), Only({Scan::D, Scan::W, Scan::Left}));
}

// The limit itself still counts as rest: 8000 holds nothing and 8001 holds right or down. The same
// values go through both axes in turn.
TEST(PadKeys, StickDeadZonePerAxis) {
    const struct {
        int32_t value;
        bool negative, positive;
    } cases[] = {{-32768, true, false}, {-8001, true, false}, {-8000, false, false}, {0, false, false},
                 {8000, false, false},  {8001, false, true},  {32767, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        PadMapping pads(1, true);
        pads.Add(5, 0);  // player 1
        pads.Axis(5, PadAxis::LeftX, c.value);
        KeyState keys = Merged(pads);
        EXPECT_EQ(keys[Scan::Left] != 0, c.negative);
        EXPECT_EQ(keys[Scan::Right] != 0, c.positive);
        // The X axis goes back to rest first, otherwise its direction would still be held while Y
        // is tested.
        pads.Axis(5, PadAxis::LeftX, 0);
        pads.Axis(5, PadAxis::LeftY, c.value);
        keys = Merged(pads);
        EXPECT_EQ(keys[Scan::Up] != 0, c.negative);
        EXPECT_EQ(keys[Scan::Down] != 0, c.positive);
        EXPECT_EQ(keys[Scan::Left] | keys[Scan::Right], 0);
    }
}

TEST(PadKeys, StickAndDpadTogetherAndBothAxesAtOnce) {
    PadMapping pads(1, true);
    pads.Add(5, 0);
    pads.Axis(5, PadAxis::LeftX, -20000);
    pads.Axis(5, PadAxis::LeftY, 20000);
    pads.Button(5, PadButton::DpadLeft, true);
    EXPECT_EQ(Merged(pads), Only({Scan::Left, Scan::Down}));
    // Stick and d-pad are remembered separately and combined in the merge, so letting go of one
    // does not release a direction the other still holds.
    pads.Button(5, PadButton::DpadLeft, false);
    EXPECT_EQ(Merged(pads), Only({Scan::Left, Scan::Down})) << "the stick still holds left";
    pads.Axis(5, PadAxis::LeftX, 100);
    EXPECT_EQ(Merged(pads), Only({Scan::Down}));
}

TEST(PadKeys, MergedBesideTheKeyboardWithoutChangingItsKeys) {
    PadMapping pads(2, true);
    pads.Add(3, 0);  // player 2
    pads.Button(3, PadButton::DpadRight, true);
    pads.Button(3, PadButton::Back, true);
    KeyState keyboard{};
    keyboard[Scan::D] = 0x01;  // held with a value of its own: stays as it is
    keyboard[Scan::Left] = 0x80;
    keyboard[Scan::Escape] = 0x80;
    KeyState expected = keyboard;
    // Tab, from the Back button, is the only key the merge adds. D is already non-zero on the
    // keyboard and keeps its 0x01 instead of becoming 0x80.
    expected[Scan::Tab] = 0x80;
    EXPECT_EQ(Merged(pads, keyboard), expected);

    // The merge goes into the slots the keyboard step reads, after any remap of the keyboard.
    KeyBindings b;
    // Binds player 2's right to another scan code. The pad still lands on D, because its keys go
    // in after RemapKeys and the bindings do not touch them.
    b.Scan[BindingIndex(2, Direction::Right)] = Scan::Escape + 1;
    KeyState read = RemapKeys(KeyState{}, b);
    pads.MergeInto(read);
    EXPECT_EQ(read, Only({Scan::D, Scan::Tab}));
}

TEST(PadKeys, FaceButtonsHoldNothing) {
    PadMapping pads(2, true);
    pads.Add(3, 0);
    for (PadButton b : {PadButton::A, PadButton::B, PadButton::X, PadButton::Y}) {
        EXPECT_FALSE(pads.Button(3, b, true).StartPressed);
    }
    EXPECT_EQ(Merged(pads), KeyState{});
}

TEST(PadKeys, UnplugMidHoldReleasesEverythingAtOnce) {
    PadMapping pads(2, true);
    pads.Add(3, 0);
    pads.Add(4, 0);
    pads.Button(3, PadButton::DpadUp, true);
    pads.Axis(3, PadAxis::LeftX, 32767);
    pads.Button(3, PadButton::Back, true);
    pads.Button(4, PadButton::DpadUp, true);
    // No release events arrive for the up button, the stick or Back, so Remove itself has to drop
    // what the pad held. Otherwise player 2 would keep moving.
    pads.Remove(3);
    EXPECT_EQ(Merged(pads), Only({Scan::Up})) << "only the other pad's key is left";
    // Plugged in again it starts with nothing held, and Start counts as a fresh press.
    EXPECT_EQ(pads.Add(3, 0), 2);
    EXPECT_EQ(Merged(pads), Only({Scan::Up}));
    EXPECT_TRUE(pads.Button(3, PadButton::Start, true).StartPressed);
}

// A slot is given only in Add. Pad 3 was turned away there, so after pad 1 leaves it stays without
// a player until it is added again.
TEST(PadKeys, ThirdPadIsIgnoredEvenAfterASlotFrees) {
    PadMapping pads(2, true);
    pads.Add(1, 0);
    pads.Add(2, 0);
    EXPECT_EQ(pads.Add(3, 0), 0);
    pads.Remove(1);
    pads.Button(3, PadButton::DpadLeft, true);
    pads.Axis(3, PadAxis::LeftY, -32768);
    EXPECT_FALSE(pads.Button(3, PadButton::Start, true).StartPressed);
    EXPECT_EQ(Merged(pads), KeyState{});
    EXPECT_EQ(pads.PlayerOf(3), 0);
}

TEST(PadStart, EachPressCountsOnce) {
    PadMapping pads(2, true);
    pads.Add(8, 0);
    // Only the change from up to down is a press. A repeated down, as in the second step, reports
    // nothing until the button has been released.
    const struct {
        bool down, pressed;
    } trace[] = {{true, true}, {true, false}, {false, false}, {false, false}, {true, true}, {false, false}};
    for (const auto& step : trace) EXPECT_EQ(pads.Button(8, PadButton::Start, step.down).StartPressed, step.pressed);
    EXPECT_EQ(Merged(pads), KeyState{}) << "Start holds no key";
}

TEST(PadNotice, ShownForThreeSecondsAfterAPadConnects) {
    PadMapping pads(2, true);
    EXPECT_EQ(pads.NoticeAt(0, 600), std::nullopt);
    pads.Add(1, 1000);  // player 2
    // The notice starts with the connection at 1000 and ends before 1000 + 3000: 3999 still shows
    // it, 4000 does not. Its Y is 20 above the given height, so 600 gives 580 and 768 gives 748.
    for (int64_t t : {1000, 3999}) {
        const auto n = pads.NoticeAt(t, 600);
        ASSERT_TRUE(n) << t;
        EXPECT_EQ(n->Text, "Pad: blue");
        EXPECT_EQ(n->X, 10);
        EXPECT_EQ(n->Y, 580);
    }
    EXPECT_EQ(pads.NoticeAt(4000, 600), std::nullopt);

    pads.Add(2, 5000);  // player 1
    EXPECT_EQ(pads.NoticeAt(7999, 768)->Text, "Pad: green");
    EXPECT_EQ(pads.NoticeAt(7999, 768)->Y, 748);
    EXPECT_EQ(pads.Add(3, 6000), 0);
    EXPECT_EQ(pads.NoticeAt(6000, 768)->Text, "Pad: green") << "an ignored pad shows nothing";
    // At 6000 the notice from 5000 would have 2000 ms left, so its absence comes from the removal
    // and not from the time.
    pads.Remove(2);
    EXPECT_EQ(pads.NoticeAt(6000, 768), std::nullopt) << "no notice for a pad that is gone";
}

TEST(PadNotice, ALaterPadReplacesTheNotice) {
    PadMapping pads(1, true);
    pads.Add(1, 0);
    pads.Add(2, 2000);
    // The second pad, player 2 with this setting, restarts the time: the first notice would have
    // ended at 3000, the new one lasts until 2000 + 3000 = 5000. The first does not come back
    // afterwards.
    EXPECT_EQ(pads.NoticeAt(2500, 600)->Text, "Pad: blue");
    EXPECT_EQ(pads.NoticeAt(4999, 600)->Text, "Pad: blue");
    EXPECT_EQ(pads.NoticeAt(5000, 600), std::nullopt);
}

TEST(PadRumble, OnThePadOfThePlayerWhoseBallHitAWall) {
    PadMapping pads(2, true);
    pads.Add(21, 0);  // player 2
    const auto r = pads.RumbleForWallHit(2);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Pad, 21);
    EXPECT_EQ(r->LowFrequency, 0x8000);
    EXPECT_EQ(r->HighFrequency, 0x8000);
    EXPECT_EQ(r->DurationMs, 150u);
    EXPECT_EQ(pads.RumbleForWallHit(1), std::nullopt) << "player 1 has no pad";
    EXPECT_EQ(pads.RumbleForWallHit(0), std::nullopt);

    // The second constructor argument switches rumble. The pad has its slot here and still gets no
    // request.
    PadMapping quiet(2, false);
    quiet.Add(21, 0);
    EXPECT_EQ(quiet.RumbleForWallHit(2), std::nullopt);
}

TEST(PadLight, TheColourOfItsBall) {
    PadMapping pads(2, true);
    pads.Add(1, 0);
    pads.Add(2, 0);
    pads.Add(3, 0);
    const auto blue = pads.LightOf(1);
    const auto green = pads.LightOf(2);
    // Both must be present before they are read below. Pad 1 is player 2 and blue, pad 2 is player
    // 1 and green, the same colours as in the notices.
    ASSERT_TRUE(blue && green);
    EXPECT_EQ(blue->Pad, 1);
    EXPECT_EQ((std::array<int, 3>{blue->R, blue->G, blue->B}), (std::array<int, 3>{0, 0, 220}));
    EXPECT_EQ((std::array<int, 3>{green->R, green->G, green->B}), (std::array<int, 3>{0, 220, 0}));
    EXPECT_EQ(pads.LightOf(3), std::nullopt);
}

}  // namespace
}  // namespace zarvo
