// The controls beyond the shared keyboard: zarvo.cfg, remapped keys and gamepads, as the program applies them.
#pragma once

#include "controls_platform.h"
#include "events.h"
#include "extra_settings.h"
#include "key_bindings.h"
#include "key_codes.h"
#include "pad_mapping.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zarvo {

struct Platform;

// zarvo.cfg sits beside config.cfg in a portable copy and in the user's settings folder when installed.
std::filesystem::path ExtraSettingsFile(const Platform& platform);

class Controls {
public:
    Controls() : m_pads(m_settings.FirstPadPlays, m_settings.Rumble) {}

    // Reads zarvo.cfg; lines that could not be read go to `errors`. Returns the lines for the start-up log.
    std::vector<std::string> Load(const Platform& platform, std::ostream& errors);
    const ExtraSettings& Settings() const { return m_settings; }

    // A pad event; true when it was a press of Start, which the program acts on per screen.
    bool OnPadEvent(const InputEvent& e, int64_t nowMs, ControlsPlatform* devices);

    // The key state the keyboard step reads: the keyboard remapped, then what the pads hold (only once the
    // screen loop runs: before it, a pad's buttons do nothing).
    KeyState KeysFor(const KeyState& keyboard, bool padsAct) const;

    void WallHits(const std::array<bool, 2>& byPlayer, ControlsPlatform* devices) const;
    // A hit that every connected pad feels: in a session, all of them steer this machine's one player.
    void EveryPadHit(ControlsPlatform* devices) const { WallHits({true, true}, devices); }
    std::optional<PadNotice> NoticeAt(int64_t nowMs, int32_t dispY) const { return m_pads.NoticeAt(nowMs, dispY); }
    const PadMapping& Pads() const { return m_pads; }

private:
    ExtraSettings m_settings;
    PadMapping m_pads;
};

}  // namespace zarvo
