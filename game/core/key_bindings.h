// The keys each player steers with, and the remap from the keys as pressed to the keys the keyboard step reads.
#pragma once

#include "key_codes.h"

#include "common/controls_rules.h"

#include <array>

namespace zarvo {

// The binding table and its refusal rules are shared with the settings tool; here its defaults by the game's names.
static_assert(DefaultBindingScans ==
              BindingScans{Scan::Left, Scan::Right, Scan::Up, Scan::Down, Scan::A, Scan::D, Scan::W, Scan::S});

// The index of a binding: player 1 or 2, direction 0 left, 1 right, 2 up, 3 down.
enum class Direction { Left = 0, Right = 1, Up = 2, Down = 3 };
constexpr size_t BindingIndex(int player, Direction d) {
    return static_cast<size_t>((player - 1) * 4 + static_cast<int>(d));
}

struct KeyBindings {
    // Scan codes of the game's numbering, by binding index.
    BindingScans Scan = DefaultBindingScans;

    bool operator==(const KeyBindings&) const = default;
};

// Each direction's slot of the keyboard step takes the state of its bound key, so a default key that was
// rebound no longer acts; every other entry passes through unchanged. Default bindings change nothing.
KeyState RemapKeys(const KeyState& pressed, const KeyBindings& bindings);

}  // namespace zarvo
