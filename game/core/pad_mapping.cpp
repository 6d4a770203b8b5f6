// The pad slots, the keys pads hold, the connection notice, the rumble and the light.
#include "pad_mapping.h"

#include "key_bindings.h"
#include "screens.h"

namespace zarvo {

// Any setting other than 1 gives the order 2, 1, so the first pad then steers player 2.
PadMapping::PadMapping(int32_t firstPadPlays, bool rumble)
    : m_order(firstPadPlays == 1 ? std::array<int, 2>{1, 2} : std::array<int, 2>{2, 1}), m_rumble(rumble) {}

// A free slot holds an empty optional, which compares unequal to every pad id, so it is not
// mistaken for a match.
PadMapping::Slot* PadMapping::SlotOf(int32_t pad) {
    for (Slot& s : m_slots)
        if (s.pad == pad) return &s;
    return nullptr;
}

const PadMapping::Slot* PadMapping::SlotOf(int32_t pad) const {
    for (const Slot& s : m_slots)
        if (s.pad == pad) return &s;
    return nullptr;
}

int PadMapping::Add(int32_t pad, int64_t nowMs) {
    // A repeated connect event for a known pad changes nothing: its held keys and the running
    // notice stay as they are.
    if (SlotOf(pad) != nullptr) return 0;
    for (int player : m_order) {
        Slot& slot = m_slots[static_cast<size_t>(player - 1)];
        // The search starts over in m_order on each call, so a slot freed by Remove goes to the
        // next pad that connects.
        if (slot.pad) continue;
        slot = Slot{pad, Held{}};
        m_noticePad = pad;
        m_noticeSinceMs = nowMs;
        return player;
    }
    return 0;
}

void PadMapping::Remove(int32_t pad) {
    // Overwriting the whole slot drops the held flags with the id, so the next MergeInto no longer
    // sets keys for this pad.
    if (Slot* slot = SlotOf(pad)) *slot = Slot{};
    // A notice about the other pad keeps running.
    if (m_noticePad == pad) m_noticePad.reset();
}

PadButtonResult PadMapping::Button(int32_t pad, PadButton button, bool down) {
    PadButtonResult result;
    Slot* slot = SlotOf(pad);
    if (slot == nullptr) return result;
    Held& h = slot->held;
    switch (button) {
        case PadButton::DpadLeft: h.dpad[static_cast<int>(Direction::Left)] = down; break;
        case PadButton::DpadRight: h.dpad[static_cast<int>(Direction::Right)] = down; break;
        case PadButton::DpadUp: h.dpad[static_cast<int>(Direction::Up)] = down; break;
        case PadButton::DpadDown: h.dpad[static_cast<int>(Direction::Down)] = down; break;
        case PadButton::Back: h.back = down; break;
        case PadButton::Start:
            // Compared with the previous state before that is overwritten, so a repeated "down"
            // without a release between does not count as a second press.
            result.StartPressed = down && !h.start;
            h.start = down;
            break;
        case PadButton::A:
        case PadButton::B:
        case PadButton::X:
        case PadButton::Y: break;
    }
    return result;
}

void PadMapping::Axis(int32_t pad, PadAxis axis, int32_t value) {
    Slot* slot = SlotOf(pad);
    if (slot == nullptr) return;
    const bool x = axis == PadAxis::LeftX;
    // Both directions are rewritten on each event, so a stick back at the centre lets go of either
    // one. The limit itself does not count: 8000 holds nothing, 8001 holds Right or Down. The
    // stick has its own flags so that releasing it does not release the D-pad.
    slot->held.stick[static_cast<int>(x ? Direction::Left : Direction::Up)] = value < -PadDeadZone;
    slot->held.stick[static_cast<int>(x ? Direction::Right : Direction::Down)] = value > PadDeadZone;
}

void PadMapping::MergeInto(KeyState& keys) const {
    for (int player = 1; player <= 2; ++player) {
        const Slot& slot = m_slots[static_cast<size_t>(player - 1)];
        if (!slot.pad) continue;
        for (int d = 0; d < 4; ++d) {
            if (!slot.held.dpad[d] && !slot.held.stick[d]) continue;
            uint8_t& key = keys[static_cast<size_t>(DefaultBindingScans[BindingIndex(player, Direction(d))])];
            // Just a zero entry is filled, so a value the keyboard put there survives.
            if (key == 0) key = KeyHeld;
        }
        // Back acts as Tab, the key with which ReadKeyboard flips the debug overlay; either pad
        // can hold it.
        if (slot.held.back && keys[Scan::Tab] == 0) keys[Scan::Tab] = KeyHeld;
    }
}

int PadMapping::PlayerOf(int32_t pad) const {
    for (int player = 1; player <= 2; ++player)
        if (m_slots[static_cast<size_t>(player - 1)].pad == pad) return player;
    return 0;
}

std::optional<int32_t> PadMapping::PadOf(int player) const {
    if (player != 1 && player != 2) return std::nullopt;
    return m_slots[static_cast<size_t>(player - 1)].pad;
}

std::optional<PadNotice> PadMapping::NoticeAt(int64_t nowMs, int32_t dispY) const {
    // The notice is gone once exactly 3000 ms have passed. While it is set its pad has a slot,
    // since Add fills the slot first and Remove clears both, so PlayerOf below finds a player.
    if (!m_noticePad || nowMs - m_noticeSinceMs >= PadNoticeMs) return std::nullopt;
    const int player = PlayerOf(*m_noticePad);
    return PadNotice{player == 1 ? "Pad: green" : "Pad: blue", player, 10, dispY - 20};
}

std::optional<RumbleRequest> PadMapping::RumbleForWallHit(int player) const {
    const std::optional<int32_t> pad = PadOf(player);
    if (!m_rumble || !pad) return std::nullopt;
    return RumbleRequest{*pad, 0x8000, 0x8000, 150};
}

std::optional<PadLight> PadMapping::LightOf(int32_t pad) const {
    const int player = PlayerOf(pad);
    if (player == 0) return std::nullopt;
    const Colour c = player == 1 ? Player1Colour : Player2Colour;
    return PadLight{pad, static_cast<uint8_t>(Red(c)), static_cast<uint8_t>(Green(c)), static_cast<uint8_t>(Blue(c))};
}

}  // namespace zarvo
