// The sound device the game plays its effects on: SDL_mixer in the game, a recording fake headless.
#pragma once

#include "effects.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zarvo {

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Opens the device at `volume` (1..100) with the effects' sound files in `folder`; the reason when it
    // could not, and then nothing is played.
    virtual std::optional<std::string> Open(const std::filesystem::path& folder, int32_t volume) = 0;
    // Starts the effect now, without waiting for the frame; only after an Open that succeeded.
    virtual void Play(const Effect& effect) = 0;
};

// Keeps what was played, for the headless driver and the tests; needs no sound file.
class RecordingSound final : public SoundDevice {
public:
    std::optional<std::string> Open(const std::filesystem::path&, int32_t volume) override {
        ++opens;
        openedVolume = volume;
        if (failure) return failure;
        return std::nullopt;
    }
    void Play(const Effect& effect) override { played.push_back(effect); }

    // What was played since the last call.
    std::vector<Effect> Take() {
        std::vector<Effect> out = std::move(played);
        played.clear();
        return out;
    }

    std::optional<std::string> failure;  // set: Open fails with this reason
    int opens = 0;
    int32_t openedVolume = 0;
    std::vector<Effect> played;
};

}  // namespace zarvo
