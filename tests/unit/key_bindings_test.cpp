// The remap of the movement keys: the identity with default bindings, and rebound keys taking their slot.
#include "common/key_names.h"
#include "core/key_bindings.h"
#include "core/key_codes.h"
#include "core/movement.h"

#include <gtest/gtest.h>

#include <random>

namespace zarvo {
namespace {

// Feeds whole key states through RemapKeys under different bindings and checks in which slot each
// byte comes out. The output slots are those of the default keys, so a rebound key has to appear
// at the default key's index, where ReadKeyboard then looks for it. ScanOf turns a key name into
// such an index and dereferences the lookup unchecked, so it needs a name that the key table
// holds.
int ScanOf(const char* name) { return KeyByName(name)->Scan; }

TEST(RemapKeys, DefaultBindingsChangeNoState) {
    const KeyBindings defaults;
    KeyState none{};
    EXPECT_EQ(RemapKeys(none, defaults), none);
    // Starting b at a covers each key alone as well as each pair, so a default binding that
    // disturbs some other slot shows up.
    for (size_t a = 0; a < 256; ++a) {
        for (size_t b = a; b < 256; ++b) {
            KeyState pressed{};
            pressed[a] = 0x80;
            pressed[b] = 0x80;
            ASSERT_EQ(RemapKeys(pressed, defaults), pressed) << a << " " << b;
        }
    }
    // Random bytes cover values other than 0 and 0x80; the fixed seed repeats the same states on
    // each run.
    std::mt19937 rng(12);
    for (int i = 0; i < 2000; ++i) {
        KeyState pressed;
        for (uint8_t& key : pressed) key = static_cast<uint8_t>(rng());
        ASSERT_EQ(RemapKeys(pressed, defaults), pressed);
    }
}

TEST(RemapKeys, ABoundKeyActsInItsDirectionsSlotAndTheOldKeyNoLonger) {
    KeyBindings b;
    b.Scan[BindingIndex(1, Direction::Left)] = ScanOf("J");
    KeyState pressed{};
    pressed[static_cast<size_t>(ScanOf("J"))] = 0x80;
    KeyState read = RemapKeys(pressed, b);
    EXPECT_EQ(read[Scan::Left], 0x80);

    pressed = {};
    pressed[Scan::Left] = 0x80;
    read = RemapKeys(pressed, b);
    EXPECT_EQ(read[Scan::Left], 0);
    // Comparing the whole state shows that the unbound Left key does not turn up in some other
    // slot either.
    EXPECT_EQ(read, KeyState{});
}

TEST(RemapKeys, KeysMovedBetweenPlayersAndEverythingElsePassesThrough) {
    // Player 1 steers left with A; player 2 steers left with Q.
    KeyBindings b;
    // A is also player 2's default Left key, so its slot is player 2's output slot: it must now be
    // filled from Q and not from A itself.
    b.Scan[BindingIndex(1, Direction::Left)] = Scan::A;
    b.Scan[BindingIndex(2, Direction::Left)] = ScanOf("Q");
    KeyState pressed{};
    pressed[Scan::A] = 0x80;
    pressed[Scan::Escape] = 0x80;
    pressed[Scan::Tab] = 0x01;
    pressed[Scan::Up] = 0x80;
    KeyState read = RemapKeys(pressed, b);
    EXPECT_EQ(read[Scan::Left], 0x80);
    EXPECT_EQ(read[Scan::A], 0) << "A no longer steers player 2";
    EXPECT_EQ(read[Scan::Escape], 0x80);
    EXPECT_EQ(read[Scan::Tab], 0x01) << "the byte passes unchanged";
    EXPECT_EQ(read[Scan::Up], 0x80);

    pressed = {};
    pressed[static_cast<size_t>(ScanOf("Q"))] = 0x80;
    read = RemapKeys(pressed, b);
    EXPECT_EQ(read[Scan::A], 0x80);
    EXPECT_EQ(read[Scan::Left], 0);
}

TEST(RemapKeys, TheKeyboardStepMovesTheBallOfTheBoundKey) {
    MatchState match;
    match.SpeedLimit = 100;
    // The balls stand 500 apart, so the contact rule of ReadKeyboard does not hold back any key.
    match.Players[1].X = 100;
    match.Players[2].X = 600;
    KeyBindings b;
    b.Scan[BindingIndex(1, Direction::Down)] = ScanOf("Keypad 2");
    KeyState pressed{};
    pressed[static_cast<size_t>(ScanOf("Keypad 2"))] = 0x80;
    pressed[Scan::Down] = 0x80;
    TickResult result;
    ReadKeyboard(match, RemapKeys(pressed, b), result);
    EXPECT_EQ(match.Players[1].MY, 1) << "the old Down key held beside it adds nothing";
}

}  // namespace
}  // namespace zarvo
