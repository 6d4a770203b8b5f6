// Opening the mixer after the display, loading the effects, and starting each on a free channel.
#include "sdl_sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace zarvo::sdl {

std::pair<uint8_t, uint8_t> PanLevels(int32_t pan) {
    const int32_t p = std::clamp(pan, int32_t{-100}, int32_t{100});
    const auto side = [](int32_t away) { return static_cast<uint8_t>(255 - (255 * away + 50) / 100); };
    return {p > 0 ? side(p) : uint8_t{255}, p < 0 ? side(-p) : uint8_t{255}};
}

namespace {

// ALSA's library writes its own lines on standard error while SDL tries a card that is not there; the game
// says one line of its own instead, so the attempt runs with standard error on /dev/null.
class QuietStderr {
public:
    QuietStderr() : m_saved(dup(STDERR_FILENO)) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (m_saved < 0) return;
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int m_saved;
};

}  // namespace

SdlSound::~SdlSound() { Close(); }

void SdlSound::Close() {
    for (Mix_Chunk*& chunk : m_chunks) {
        if (chunk) Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    if (m_open) Mix_CloseAudio();
    m_open = false;
    if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_subsystem = false;
}

std::optional<std::string> SdlSound::Open(const std::filesystem::path& folder, int32_t volume) {
    Close();
    {
        const QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string(SDL_GetError());
        m_subsystem = true;
        // No changes allowed: SDL converts to the device, so the buffer stays as short as asked.
        if (Mix_OpenAudioDevice(Frequency, AUDIO_S16SYS, 2, BufferFrames, nullptr, 0) == 0) m_open = true;
    }
    if (!m_open) {
        const std::string reason = Mix_GetError();
        Close();
        return reason;
    }
    Mix_AllocateChannels(Channels);
    for (int k = 0; k < EffectKindCount; ++k) {
        const std::filesystem::path file = folder / (std::string(EffectName(static_cast<EffectKind>(k))) + ".wav");
        m_chunks[static_cast<size_t>(k)] = Mix_LoadWAV(file.c_str());
        if (!m_chunks[static_cast<size_t>(k)]) {
            const std::string reason = "cannot read " + file.string() + ": " + Mix_GetError();
            Close();
            return reason;
        }
    }
    Mix_Volume(-1, (volume * MIX_MAX_VOLUME + 50) / 100);
    return std::nullopt;
}

void SdlSound::Play(const Effect& effect) {
    if (!m_open) return;
    Mix_Chunk* chunk = m_chunks[static_cast<size_t>(effect.kind)];
    // The panning is set on a channel before it starts, so its first buffer is already placed.
    for (int channel = 0; channel < Channels; ++channel) {
        if (Mix_Playing(channel)) continue;
        const auto [left, right] = PanLevels(effect.pan);
        Mix_SetPanning(channel, left, right);
        Mix_PlayChannel(channel, chunk, 0);
        return;
    }
    // Sixteen effects at once: one more is not heard.
}

}  // namespace zarvo::sdl
