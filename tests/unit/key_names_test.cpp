// The shared key table: unique entries, lookups both ways, and its numbers checked against the kernel's own.
#include "common/key_names.h"
#include "core/key_codes.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <set>
#include <string>

namespace zarvo {
namespace {

// Checks the key table from three sides: names and codes must each occur once, the lookups by
// name, scan code and evdev code must lead back to the same entry, and the codes must match the
// Linux input header. The code checks split the table at scan code 0x59: below it both codes must
// be equal, from there on entries are compared with a written list. Lower folds only the ASCII
// letters, whatever the locale, so that names can be compared without regard to case.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

TEST(KeyNames, EntriesAreUniqueAndInRange) {
    std::set<std::string> names;
    std::set<int> scans, evdevs;
    for (const KeyName& k : AllKeyNames()) {
        SCOPED_TRACE(std::string(k.SdlName));
        // The second member of insert's result is false for a duplicate. Folding the case first
        // makes two names that differ only in case count as one, since KeyByName could not tell
        // them apart.
        EXPECT_TRUE(names.insert(Lower(k.SdlName)).second);
        EXPECT_TRUE(scans.insert(k.Scan).second);
        EXPECT_TRUE(evdevs.insert(k.Evdev).second);
        // A scan code serves as an index into the 256 bytes of a key state, so 255 is the highest
        // usable one. Code 0 stays free: KeyByScan(0) has to find nothing.
        EXPECT_GE(k.Scan, 1);
        EXPECT_LE(k.Scan, 255);
        EXPECT_GE(k.Evdev, 1);
    }
}

TEST(KeyNames, EveryLookupFindsItsOwnEntry) {
    for (const KeyName& k : AllKeyNames()) {
        SCOPED_TRACE(std::string(k.SdlName));
        // The addresses are compared, so a lookup has to return the table's own element; an entry
        // with equal contents elsewhere would fail.
        EXPECT_EQ(KeyByName(k.SdlName), &k);
        EXPECT_EQ(KeyByName(Lower(k.SdlName)), &k);
        EXPECT_EQ(KeyByScan(k.Scan), &k);
        EXPECT_EQ(KeyByEvdev(k.Evdev), &k);
    }
}

TEST(KeyNames, NamesAreMatchedWholeAndWithoutRegardToCase) {
    EXPECT_EQ(KeyByName("left ctrl")->Scan, 0x1D);
    EXPECT_EQ(KeyByName("KEYPAD ENTER")->Scan, 0x9C);
    EXPECT_EQ(KeyByName("rEtUrN")->Scan, 0x1C);
    EXPECT_EQ(KeyByName("\\")->Scan, 0x2B);
    // Near misses, with a space or letter too many or too few. Enter and Ctrl alone are no names
    // either: the table calls these keys Return, Keypad Enter, Left Ctrl and Right Ctrl.
    for (const char* unknown : {"", "Left ", " Left", "Lef", "Leftx", "Enter", "Keypad Enter2", "F25", "Ctrl"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(KeyByName(unknown), nullptr);
    }
    // 0 and 256 lie just outside the range of scan codes, while 0x54 is a gap within it; all three
    // have to give null.
    EXPECT_EQ(KeyByScan(0), nullptr);
    EXPECT_EQ(KeyByScan(0x54), nullptr);
    EXPECT_EQ(KeyByScan(256), nullptr);
    EXPECT_EQ(KeyByEvdev(0), nullptr);
    EXPECT_EQ(KeyByEvdev(KEY_WWW), nullptr);  // a key of no DirectInput code
}

TEST(KeyNames, GameKeysKeepTheirScanCodes) {
    const struct {
        const char* name;
        int scan;
    } cases[] = {{"Escape", Scan::Escape}, {"Tab", Scan::Tab},  {"W", Scan::W},   {"A", Scan::A},
                 {"S", Scan::S},           {"D", Scan::D},      {"Up", Scan::Up}, {"Left", Scan::Left},
                 {"Right", Scan::Right},   {"Down", Scan::Down}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The ASSERT leaves the test on a missing name, before the next line would dereference
        // null.
        ASSERT_NE(KeyByName(c.name), nullptr);
        EXPECT_EQ(KeyByName(c.name)->Scan, c.scan);
    }
}

// Below 0x59 a key's DirectInput code and its evdev code are both the keyboard's own make code.
TEST(KeyNames, MainBlockCodesAgreeWithTheKernel) {
    int mainBlock = 0;
    for (const KeyName& k : AllKeyNames()) {
        if (k.Scan >= 0x59) continue;
        SCOPED_TRACE(std::string(k.SdlName));
        EXPECT_EQ(k.Evdev, k.Scan);
        ++mainBlock;
    }
    // Letters, digits, F1..F12, the keypad, modifiers and punctuation of the main block.
    EXPECT_EQ(mainBlock, 85);
    // The loop above shows only that an entry's two codes equal each other. These samples tie
    // names to the kernel's constants, which catches an entry whose codes are both wrong in the
    // same way.
    const struct {
        const char* name;
        int evdev;
    } spotChecks[] = {{"Escape", KEY_ESC},
                      {"Q", KEY_Q},
                      {"'", KEY_APOSTROPHE},
                      {"`", KEY_GRAVE},
                      {"\\", KEY_BACKSLASH},
                      {"Keypad *", KEY_KPASTERISK},
                      {"CapsLock", KEY_CAPSLOCK},
                      {"Numlock", KEY_NUMLOCK},
                      {"Keypad .", KEY_KPDOT},
                      {"F11", KEY_F11},
                      {"F12", KEY_F12}};
    for (const auto& c : spotChecks) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyByName(c.name)->Evdev, c.evdev);
    }
}

TEST(KeyNames, ExtendedKeysHaveTheKernelsCodes) {
    // Up here the two codes of a key no longer agree: Up has scan code 0xC8 (200) but evdev code
    // 103. The pairs therefore have to be written out.
    const struct {
        const char* name;
        int evdev;
    } cases[] = {
        {"F13", KEY_F13},
        {"F14", KEY_F14},
        {"F15", KEY_F15},
        {"Keypad =", KEY_KPEQUAL},
        {"AudioPrev", KEY_PREVIOUSSONG},
        {"AudioNext", KEY_NEXTSONG},
        {"Keypad Enter", KEY_KPENTER},
        {"Right Ctrl", KEY_RIGHTCTRL},
        {"Mute", KEY_MUTE},
        {"Calculator", KEY_CALC},
        {"AudioPlay", KEY_PLAYPAUSE},
        {"AudioStop", KEY_STOPCD},
        {"VolumeDown", KEY_VOLUMEDOWN},
        {"VolumeUp", KEY_VOLUMEUP},
        {"AC Home", KEY_HOMEPAGE},
        {"Keypad ,", KEY_KPCOMMA},
        {"Keypad /", KEY_KPSLASH},
        {"PrintScreen", KEY_SYSRQ},
        {"Right Alt", KEY_RIGHTALT},
        {"Pause", KEY_PAUSE},
        {"Home", KEY_HOME},
        {"Up", KEY_UP},
        {"PageUp", KEY_PAGEUP},
        {"Left", KEY_LEFT},
        {"Right", KEY_RIGHT},
        {"End", KEY_END},
        {"Down", KEY_DOWN},
        {"PageDown", KEY_PAGEDOWN},
        {"Insert", KEY_INSERT},
        {"Delete", KEY_DELETE},
        {"Left GUI", KEY_LEFTMETA},
        {"Right GUI", KEY_RIGHTMETA},
        {"Application", KEY_COMPOSE},
        {"Power", KEY_POWER},
        {"Sleep", KEY_SLEEP},
    };
    int extended = 0;
    for (const KeyName& k : AllKeyNames())
        if (k.Scan >= 0x59) ++extended;
    // Comparing the counts makes an extended key that is added to the table but not to this list
    // fail the test.
    EXPECT_EQ(extended, static_cast<int>(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(KeyByName(c.name), nullptr);
        EXPECT_EQ(KeyByName(c.name)->Evdev, c.evdev);
    }
}

// A key sent with the keyboard's E0 prefix has DirectInput code 0x80 + the make code of its twin.
TEST(KeyNames, PrefixedKeysAreTheirTwinsPlus0x80) {
    const struct {
        const char* key;
        const char* twin;
    } cases[] = {{"Home", "Keypad 7"},      {"Up", "Keypad 8"},         {"PageUp", "Keypad 9"},
                 {"Left", "Keypad 4"},      {"Right", "Keypad 6"},      {"End", "Keypad 1"},
                 {"Down", "Keypad 2"},      {"PageDown", "Keypad 3"},   {"Insert", "Keypad 0"},
                 {"Delete", "Keypad ."},    {"Keypad Enter", "Return"}, {"Right Ctrl", "Left Ctrl"},
                 {"Right Alt", "Left Alt"}, {"Keypad /", "/"},          {"PrintScreen", "Keypad *"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // For example, Return is 0x1C, so Keypad Enter is 0x9C; Left Ctrl is 0x1D, so Right Ctrl
        // is 0x9D.
        EXPECT_EQ(KeyByName(c.key)->Scan, 0x80 + KeyByName(c.twin)->Scan);
    }
}

}  // namespace
}  // namespace zarvo
