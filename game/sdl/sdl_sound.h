// The effects through SDL_mixer: 48 kHz, a short buffer, one chunk per effect, each started at once.
#pragma once

#include "core/sound.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

struct Mix_Chunk;

namespace zarvo::sdl {

class SdlSound final : public SoundDevice {
public:
    static constexpr int Frequency = 48000;
    static constexpr int BufferFrames = 512;
    static constexpr int Channels = 16;

    SdlSound() = default;
    ~SdlSound() override;
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    std::optional<std::string> Open(const std::filesystem::path& folder, int32_t volume) override;
    void Play(const Effect& effect) override;
    bool IsOpen() const { return m_open; }

private:
    void Close();

    bool m_open = false;
    bool m_subsystem = false;
    std::array<Mix_Chunk*, EffectKindCount> m_chunks{};
};

// SDL_mixer's left and right levels (0..255) for a pan of -100..100: the middle at full on both sides.
std::pair<uint8_t, uint8_t> PanLevels(int32_t pan);

}  // namespace zarvo::sdl
