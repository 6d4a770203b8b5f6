// Gamepads as players: which pad steers which ball, and the keys its buttons and stick hold in the key state.
#pragma once

#include "display.h"
#include "key_codes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zarvo {

enum class PadButton { A, B, X, Y, Back, Start, DpadUp, DpadDown, DpadLeft, DpadRight };
enum class PadAxis { LeftX, LeftY };

// A stick position acts as a key beyond this, either way.
inline constexpr int32_t PadDeadZone = 8000;
inline constexpr int64_t PadNoticeMs = 3000;

struct PadNotice {
    std::string Text;  // "Pad: green" or "Pad: blue"
    int Player = 1;    // the ball it names, whose colour it takes
    int32_t X = 0;
    int32_t Y = 0;
};

struct RumbleRequest {
    int32_t Pad = 0;  // instance id
    uint16_t LowFrequency = 0;
    uint16_t HighFrequency = 0;
    uint32_t DurationMs = 0;
};

struct PadLight {
    int32_t Pad = 0;
    uint8_t R = 0, G = 0, B = 0;
};

// What one button event asks of the program beyond the key state.
struct PadButtonResult {
    // Start went down: the program decides per screen what that means.
    bool StartPressed = false;
};

// Pads by their instance id, in two slots taken in the order the settings give. The pads' keys are merged
// into the key state the keyboard step reads, so every rule applies to a pad as to the keyboard.
class PadMapping {
public:
    PadMapping(int32_t firstPadPlays, bool rumble);

    // The player the pad now steers, or 0 when both slots are taken (that pad is ignored from then on)
    // or the pad is already known.
    int Add(int32_t pad, int64_t nowMs);
    // Frees the pad's slot at once and lets go of everything it held.
    void Remove(int32_t pad);
    PadButtonResult Button(int32_t pad, PadButton button, bool down);
    void Axis(int32_t pad, PadAxis axis, int32_t value);

    // Adds every key a pad holds to `keys` (a key already down stays down). Pads hold the keyboard step's own
    // slots, so this comes after RemapKeys.
    void MergeInto(KeyState& keys) const;

    // The player a pad steers, 0 for none; the pad of a player, if any.
    int PlayerOf(int32_t pad) const;
    std::optional<int32_t> PadOf(int player) const;

    // The line the field shows for a while after a pad connects.
    std::optional<PadNotice> NoticeAt(int64_t nowMs, int32_t dispY) const;
    // A short medium rumble on the pad of the player whose ball hit a wall, unless rumble is off.
    std::optional<RumbleRequest> RumbleForWallHit(int player) const;
    // The light of a connected pad: its ball's colour.
    std::optional<PadLight> LightOf(int32_t pad) const;

private:
    struct Held {
        bool dpad[4] = {};   // by Direction
        bool stick[4] = {};  // by Direction
        bool back = false;
        bool start = false;
    };
    struct Slot {
        std::optional<int32_t> pad;
        Held held;
    };

    Slot* SlotOf(int32_t pad);
    const Slot* SlotOf(int32_t pad) const;

    std::array<int, 2> m_order;   // players, in the order new pads take them
    std::array<Slot, 2> m_slots;  // by player - 1
    bool m_rumble;
    std::optional<int32_t> m_noticePad;
    int64_t m_noticeSinceMs = 0;
};

}  // namespace zarvo
