// zarvo.cfg read once at start, the keyboard remapped each tick, and pad events turned into keys and requests.
#include "controls.h"

#include "key_bindings.h"
#include "platform.h"

namespace zarvo {

std::filesystem::path ExtraSettingsFile(const Platform& platform) {
    if (!platform.installed || platform.installed->portable)
        return platform.programFolder / "kestrum" / ExtraSettingsFileName;
    // No home at all: there is no such file, and every default holds.
    if (platform.installed->userFolder.empty()) return {};
    return platform.installed->userFolder / ExtraSettingsFileName;
}

std::vector<std::string> Controls::Load(const Platform& platform, std::ostream& errors) {
    const std::filesystem::path file = ExtraSettingsFile(platform);
    if (file.empty()) return {};
    ExtraSettingsLoad load = LoadExtraSettings(file);
    for (const std::string& line : load.Errors) errors << line << "\n";
    errors.flush();
    m_settings = load.Settings;
    m_pads = PadMapping(m_settings.FirstPadPlays, m_settings.Rumble);
    return std::move(load.LogLines);
}

bool Controls::OnPadEvent(const InputEvent& e, int64_t nowMs, ControlsPlatform* devices) {
    using Kind = InputEvent::Kind;
    switch (e.kind) {
        case Kind::PadAdded:
            if (m_pads.Add(e.pad, nowMs) != 0 && devices) {
                // Both lights: a pad knows its colour only once it has a slot, and a freed slot may move none.
                for (int player = 1; player <= 2; ++player)
                    if (const auto pad = m_pads.PadOf(player))
                        if (const auto light = m_pads.LightOf(*pad)) devices->SetPadLight(*light);
            }
            return false;
        case Kind::PadRemoved: m_pads.Remove(e.pad); return false;
        case Kind::PadButtonMoved: return m_pads.Button(e.pad, e.padButton, e.down).StartPressed;
        case Kind::PadAxisMoved: m_pads.Axis(e.pad, e.padAxis, e.axisValue); return false;
        default: return false;
    }
}

KeyState Controls::KeysFor(const KeyState& keyboard, bool padsAct) const {
    KeyState keys = RemapKeys(keyboard, KeyBindings{m_settings.Keys});
    if (padsAct) m_pads.MergeInto(keys);
    return keys;
}

void Controls::WallHits(const std::array<bool, 2>& byPlayer, ControlsPlatform* devices) const {
    if (!devices) return;
    for (int player = 1; player <= 2; ++player)
        if (byPlayer[static_cast<size_t>(player - 1)])
            if (const auto rumble = m_pads.RumbleForWallHit(player)) devices->RumblePad(*rumble);
}

}  // namespace zarvo
