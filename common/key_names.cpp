// The key table. Keys below scan code 0x59 have the same number in evdev and in the game's numbering (both
// are the PC keyboard's own codes); the extended keys differ and are listed one by one.
#include "common/key_names.h"

#include <algorithm>
#include <array>

namespace zarvo {

namespace {

// Translates between a key's name, its evdev code and the game's scan code, in that column order.
// The three lookups pass a test to Find, which walks the table from the top and returns a pointer
// to the first matching row, or null. Names, evdev codes and scan codes are each unique here, and
// a new row must keep them so, or the later row is never found. The array size must grow with the
// rows, since a larger number would leave blank entries at the end.
constexpr std::array<KeyName, 120> Keys{{
    {"Escape", 1, 0x01},
    {"1", 2, 0x02},
    {"2", 3, 0x03},
    {"3", 4, 0x04},
    {"4", 5, 0x05},
    {"5", 6, 0x06},
    {"6", 7, 0x07},
    {"7", 8, 0x08},
    {"8", 9, 0x09},
    {"9", 10, 0x0A},
    {"0", 11, 0x0B},
    {"-", 12, 0x0C},
    {"=", 13, 0x0D},
    {"Backspace", 14, 0x0E},
    {"Tab", 15, 0x0F},
    {"Q", 16, 0x10},
    {"W", 17, 0x11},
    {"E", 18, 0x12},
    {"R", 19, 0x13},
    {"T", 20, 0x14},
    {"Y", 21, 0x15},
    {"U", 22, 0x16},
    {"I", 23, 0x17},
    {"O", 24, 0x18},
    {"P", 25, 0x19},
    {"[", 26, 0x1A},
    {"]", 27, 0x1B},
    {"Return", 28, 0x1C},
    {"Left Ctrl", 29, 0x1D},
    {"A", 30, 0x1E},
    {"S", 31, 0x1F},
    {"D", 32, 0x20},
    {"F", 33, 0x21},
    {"G", 34, 0x22},
    {"H", 35, 0x23},
    {"J", 36, 0x24},
    {"K", 37, 0x25},
    {"L", 38, 0x26},
    {";", 39, 0x27},
    {"'", 40, 0x28},
    {"`", 41, 0x29},
    {"Left Shift", 42, 0x2A},
    {"\\", 43, 0x2B},
    {"Z", 44, 0x2C},
    {"X", 45, 0x2D},
    {"C", 46, 0x2E},
    {"V", 47, 0x2F},
    {"B", 48, 0x30},
    {"N", 49, 0x31},
    {"M", 50, 0x32},
    {",", 51, 0x33},
    {".", 52, 0x34},
    {"/", 53, 0x35},
    {"Right Shift", 54, 0x36},
    {"Keypad *", 55, 0x37},
    {"Left Alt", 56, 0x38},
    {"Space", 57, 0x39},
    {"CapsLock", 58, 0x3A},
    {"F1", 59, 0x3B},
    {"F2", 60, 0x3C},
    {"F3", 61, 0x3D},
    {"F4", 62, 0x3E},
    {"F5", 63, 0x3F},
    {"F6", 64, 0x40},
    {"F7", 65, 0x41},
    {"F8", 66, 0x42},
    {"F9", 67, 0x43},
    {"F10", 68, 0x44},
    {"Numlock", 69, 0x45},
    {"ScrollLock", 70, 0x46},
    {"Keypad 7", 71, 0x47},
    {"Keypad 8", 72, 0x48},
    {"Keypad 9", 73, 0x49},
    {"Keypad -", 74, 0x4A},
    {"Keypad 4", 75, 0x4B},
    {"Keypad 5", 76, 0x4C},
    {"Keypad 6", 77, 0x4D},
    {"Keypad +", 78, 0x4E},
    {"Keypad 1", 79, 0x4F},
    {"Keypad 2", 80, 0x50},
    {"Keypad 3", 81, 0x51},
    {"Keypad 0", 82, 0x52},
    {"Keypad .", 83, 0x53},
    {"F11", 87, 0x57},
    {"F12", 88, 0x58},
    {"F13", 183, 0x64},
    {"F14", 184, 0x65},
    {"F15", 185, 0x66},
    {"Keypad =", 117, 0x8D},
    {"AudioPrev", 165, 0x90},
    {"AudioNext", 163, 0x99},
    {"Keypad Enter", 96, 0x9C},
    {"Right Ctrl", 97, 0x9D},
    {"Mute", 113, 0xA0},
    {"Calculator", 140, 0xA1},
    {"AudioPlay", 164, 0xA2},
    {"AudioStop", 166, 0xA4},
    {"VolumeDown", 114, 0xAE},
    {"VolumeUp", 115, 0xB0},
    {"AC Home", 172, 0xB2},
    {"Keypad ,", 121, 0xB3},
    {"Keypad /", 98, 0xB5},
    {"PrintScreen", 99, 0xB7},
    {"Right Alt", 100, 0xB8},
    {"Pause", 119, 0xC5},
    {"Home", 102, 0xC7},
    {"Up", 103, 0xC8},
    {"PageUp", 104, 0xC9},
    {"Left", 105, 0xCB},
    {"Right", 106, 0xCD},
    {"End", 107, 0xCF},
    {"Down", 108, 0xD0},
    {"PageDown", 109, 0xD1},
    {"Insert", 110, 0xD2},
    {"Delete", 111, 0xD3},
    {"Left GUI", 125, 0xDB},
    {"Right GUI", 126, 0xDC},
    {"Application", 127, 0xDD},
    {"Power", 116, 0xDE},
    {"Sleep", 142, 0xDF},
}};

// Handles A to Z only and ignores the locale, so a name matches the same way on every system;
// other characters pass through unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first because std::equal reads as many characters from b as a has. "left
// ctrl" matches "Left Ctrl", but "LeftCtrl" does not.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// The pointer leads into the constant table, so it stays valid for the whole run and callers own
// nothing. Null is the ordinary answer for an unknown key, and callers must test for it.
template <typename Pred>
const KeyName* Find(Pred pred) {
    const auto it = std::find_if(Keys.begin(), Keys.end(), pred);
    return it == Keys.end() ? nullptr : &*it;
}

}  // namespace

// A view of the table itself, in its row order, not a copy.
std::span<const KeyName> AllKeyNames() { return Keys; }

const KeyName* KeyByName(std::string_view name) {
    return Find([&](const KeyName& k) { return SameIgnoringCase(k.SdlName, name); });
}

// Takes the game's numbering, not evdev's: 0xCB gives Left, while Left's evdev code 105 finds no
// row here.
const KeyName* KeyByScan(int scan) {
    return Find([&](const KeyName& k) { return k.Scan == scan; });
}

// The way from an evdev code to the game's: 96 finds Keypad Enter, whose Scan is 0x9C. Below 0x59
// a mix-up of the two numberings goes unnoticed, as both agree there.
const KeyName* KeyByEvdev(int evdev) {
    return Find([&](const KeyName& k) { return k.Evdev == evdev; });
}

}  // namespace zarvo
