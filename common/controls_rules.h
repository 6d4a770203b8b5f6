// What zarvo.cfg may hold, for both programs' readers: the eight key bindings, the keys they may not take, how a
// key bound twice is settled, and the values the pad and window settings take.
#pragma once

#include "common/key_names.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zarvo {

// The eight bindings in the order of their settings: player 1 left, right, up, down, then player 2.
inline constexpr std::size_t BindingCount = 8;

inline constexpr std::array<std::string_view, BindingCount> BindingSettingNames = {
    "Player1Left", "Player1Right", "Player1Up", "Player1Down",
    "Player2Left", "Player2Right", "Player2Up", "Player2Down"};

// Scan codes of the game's numbering, by binding index.
using BindingScans = std::array<int, BindingCount>;

// The keys the game has always been steered with: the arrows, then A, D, W and S.
inline constexpr BindingScans DefaultBindingScans = {0xCB, 0xCD, 0xC8, 0xD0, 0x1E, 0x20, 0x11, 0x1F};

// Escape, Tab, F11 and Return: the match, the overlay and the window's own keys. Keypad Enter is free.
bool ReservedKey(int scan);

// Why a binding may not take a key.
enum class BindingFault { None, UnknownKey, ReservedKey, HeldByAnother };

struct BindingCheck {
    BindingFault Fault = BindingFault::None;
    // With HeldByAnother: the first other binding that has the key.
    std::size_t Holder = 0;
};

// One binding asks for a key while the others keep theirs: a key the table does not know (null), a reserved
// one or one another binding holds is refused, and nothing else changes.
BindingCheck CheckBinding(const BindingScans& bindings, std::size_t index, const KeyName* key);

// The bindings a file asks for: reserved keys go back to their defaults first; then of two bindings on one key
// the one that is not its default gives way, and of two changed ones the later, until all eight differ.
// Returns the bindings that gave way, in binding order.
std::vector<std::size_t> RefuseBindings(BindingScans& bindings);

// The settings beside the keys when the file has none: the first pad plugged in steers player 2's ball, it
// rumbles, the game takes the whole screen and draws as fast as the display refreshes.
inline constexpr int32_t DefaultFirstPadPlays = 2;
inline constexpr bool DefaultRumble = true;
inline constexpr bool DefaultWindowed = false;
inline constexpr int32_t DefaultMaxFrameRate = 0;

// The frame-rate cap, for both programs. Below 40 frames come more than 25 ms apart, and the 30 ms movement timer,
// whose events do not queue, would run once a frame: fewer than its 33.3 ticks a second.
inline constexpr int32_t LowestFrameRateCap = 40;
inline constexpr int32_t HighestFrameRateCap = 1000;
// Caps of 30..39 were once allowed; a file that still holds one gets the lowest cap instead.
inline constexpr int32_t FormerLowestFrameRateCap = 30;

// The whole numbers beside the keys: FirstPadPlays 1 or 2; Rumble and Windowed 0 or 1; MaxFrameRate 0 (the
// display's refresh) or LowestFrameRateCap..HighestFrameRateCap; Volume 0..100.
bool AllowedFirstPadPlays(int32_t n);
bool AllowedSwitch(int32_t n);
bool AllowedFrameRate(int32_t n);
// A cap the frame pacing applies: in the range, 0 excluded.
bool CapsFrameRate(int32_t n);
bool AllowedVolume(int32_t n);

}  // namespace zarvo
