// The binding rules both programs refuse keys by, and the ranges of the other zarvo.cfg numbers.
#include "common/controls_rules.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zarvo {
namespace {

// Tests the rules for which key each of the eight bindings may hold, and the range checks of the
// other settings. ScanOf and Bindings build key sets by name on top of the defaults, so a case
// states only what it changes. CheckBinding is given one proposed key against a set, while
// RefuseBindings repairs a whole set in place; it is tried on worked cases first and then on
// random sets that are held to general rules.
int ScanOf(const char* name) { return KeyByName(name)->Scan; }

// Bindings by key name, from the defaults: {index, name} for each one changed.
BindingScans Bindings(std::initializer_list<std::pair<std::size_t, const char*>> changed) {
    BindingScans bindings = DefaultBindingScans;
    for (const auto& [index, name] : changed) bindings[index] = ScanOf(name);
    return bindings;
}

TEST(ControlsRules, DefaultsAreTheArrowsThenADWS) {
    // The positions matter, because later cases use them as bare numbers: 0 is Left, 4 is A and 7
    // is S.
    const char* const names[] = {"Left", "Right", "Up", "Down", "A", "D", "W", "S"};
    for (std::size_t i = 0; i < BindingCount; ++i) {
        // The assertion ends the test on a null result, before the next line would dereference it.
        ASSERT_NE(KeyByScan(DefaultBindingScans[i]), nullptr) << i;
        EXPECT_EQ(KeyByScan(DefaultBindingScans[i])->SdlName, names[i]);
    }
}

TEST(ControlsRules, ReservedKeysAreTheGamesOwn) {
    for (const char* name : {"Escape", "Tab", "F11", "Return"}) EXPECT_TRUE(ReservedKey(ScanOf(name))) << name;
    // Keypad Enter is a different key from Return, so reserving one must not reserve the other.
    for (const char* name : {"Keypad Enter", "F12", "F10", "Backspace", "A", "Left"})
        EXPECT_FALSE(ReservedKey(ScanOf(name))) << name;
    // 0x100 and -1 lie just outside a 256-entry key table; such numbers have to give a plain
    // false.
    for (int unknown : {0, 0x56, 0x100, -1}) EXPECT_FALSE(ReservedKey(unknown)) << unknown;
}

TEST(ControlsRules, CheckBindingRefusesOneNewKeyAndNamesItsHolder) {
    const struct {
        BindingScans bindings;
        std::size_t index;
        const KeyName* key;
        BindingCheck check;
    } cases[] = {
        {DefaultBindingScans, 0, KeyByName("Q"), {}},
        {DefaultBindingScans, 4, KeyByName("A"), {}},  // its own key again
        {DefaultBindingScans, 0, KeyByName("Keypad Enter"), {}},
        {DefaultBindingScans, 0, KeyByName("A"), {BindingFault::HeldByAnother, 4}},
        {DefaultBindingScans, 7, KeyByName("Left"), {BindingFault::HeldByAnother, 0}},
        {Bindings({{5, "Q"}}), 0, KeyByName("Q"), {BindingFault::HeldByAnother, 5}},
        {Bindings({{5, "Q"}}), 5, KeyByName("D"), {}},  // a default given up is free
        {DefaultBindingScans, 2, KeyByName("Escape"), {BindingFault::ReservedKey}},
        {DefaultBindingScans, 6, KeyByName("Return"), {BindingFault::ReservedKey}},
        {DefaultBindingScans, 1, nullptr, {BindingFault::UnknownKey}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key ? std::string(c.key->SdlName) : "no key");
        // Both members are compared in each case, so a result that names no other binding must
        // leave Holder at its default value.
        const BindingCheck check = CheckBinding(c.bindings, c.index, c.key);
        EXPECT_EQ(check.Fault, c.check.Fault) << c.index;
        EXPECT_EQ(check.Holder, c.check.Holder) << c.index;
    }
}

TEST(ControlsRules, RefuseBindingsSettlesAFileInBindingOrder) {
    // Conflicts are judged on the whole set asked for, not on the defaults. In the swap, 0 asks
    // for A and 4 for Left, so no key is held twice and both stay. With Q wanted by 1, 3 and 6,
    // binding 1 keeps it and the other two return to their defaults.
    const struct {
        const char* what;
        BindingScans wanted;
        BindingScans kept;
        std::vector<std::size_t> refused;
    } cases[] = {
        {"a reserved key", Bindings({{1, "Tab"}}), DefaultBindingScans, {1}},
        {"a key another holds by default", Bindings({{7, "Up"}}), DefaultBindingScans, {7}},
        {"the changed one gives way even when it comes first", Bindings({{0, "A"}}), DefaultBindingScans, {0}},
        {"of two changed ones the later", Bindings({{0, "Q"}, {5, "Q"}}), Bindings({{0, "Q"}}), {5}},
        {"a swap", Bindings({{0, "A"}, {4, "Left"}}), Bindings({{0, "A"}, {4, "Left"}}), {}},
        // Player2Left is refused first and takes A back from Player1Left; both are told in binding order.
        {"a refusal that brings back a taken default",
         Bindings({{0, "A"}, {4, "Return"}}),
         DefaultBindingScans,
         {0, 4}},
        {"three on one key", Bindings({{1, "Q"}, {3, "Q"}, {6, "Q"}}), Bindings({{1, "Q"}}), {3, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BindingScans bindings = c.wanted;
        // The call changes its argument, so it has to run before the set is compared with the kept
        // one.
        EXPECT_EQ(RefuseBindings(bindings), c.refused);
        EXPECT_EQ(bindings, c.kept);
    }
}

// Whatever is asked for, the eight bindings end on eight different keys, none of them the game's own, and
// exactly the bindings that gave way are back on their defaults.
TEST(ControlsRules, RefuseBindingsAlwaysEndsWithEightDistinctAllowedKeys) {
    // The fixed seed produces the same sets on every run, so a failing round can be repeated.
    std::mt19937 rng(7);
    const auto keys = AllKeyNames();
    for (int round = 0; round < 5000; ++round) {
        BindingScans wanted;
        for (int& scan : wanted) {
            // Mostly a few keys, so that collisions are common.
            scan = rng() % 2 ? keys[rng() % 6].Scan : keys[rng() % keys.size()].Scan;
        }
        // The set asked for stays untouched, since the loop below finds the refusals by comparing
        // the two.
        BindingScans kept = wanted;
        const std::vector<std::size_t> refused = RefuseBindings(kept);
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < BindingCount; ++i) {
            ASSERT_FALSE(ReservedKey(kept[i]));
            for (std::size_t j = i + 1; j < BindingCount; ++j) ASSERT_NE(kept[i], kept[j]);
            // A refusal shows only as a changed scan. A binding that asked for its own default and
            // was refused would look unchanged here, so the final comparison also demands that no
            // such binding is reported.
            if (kept[i] != wanted[i]) {
                changed.push_back(i);
                ASSERT_EQ(kept[i], DefaultBindingScans[i]);
            }
        }
        // The indices were collected in rising order, so this checks the order of the refusals as
        // well as their number.
        ASSERT_EQ(refused, changed);
    }
}

TEST(ControlsRules, NumberRanges) {
    // The values sit on both sides of each limit, such as 39 and 40 or 1000 and 1001. The two
    // frame-rate checks part at 0, which AllowedFrameRate accepts and CapsFrameRate does not.
    const struct {
        bool (*allowed)(int32_t);
        std::vector<int32_t> in, out;
    } cases[] = {
        {AllowedFirstPadPlays, {1, 2}, {0, 3, -1}},
        {AllowedSwitch, {0, 1}, {-1, 2}},
        {AllowedFrameRate, {0, 40, 144, 1000}, {1, 30, 39, 1001, -40, INT32_MIN}},
        {CapsFrameRate, {40, 144, 1000}, {0, 39, 1001, -40}},
        {AllowedVolume, {0, 1, 80, 100}, {-1, 101, INT32_MIN, INT32_MAX}},
    };
    for (const auto& c : cases) {
        for (int32_t n : c.in) EXPECT_TRUE(c.allowed(n)) << n;
        for (int32_t n : c.out) EXPECT_FALSE(c.allowed(n)) << n;
    }
}

}  // namespace
}  // namespace zarvo
