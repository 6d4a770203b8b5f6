// The game's sound effects, synthesised: a few tones and a little noise, each short, the same bytes on any
// machine (plain arithmetic only: no library sine, no clock, a fixed noise seed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

inline constexpr int SampleRate = 48000;
// No effect may last longer than this; the game plays many in a second.
inline constexpr int MaxSamples = SampleRate / 2;

struct Sound {
    std::string fileName;          // "wall.wav"
    std::vector<int16_t> samples;  // mono
};

// bounce, wall, replace, win, draw, click, pad.
std::vector<Sound> MakeAllSounds();

// A sine of a phase in turns, from a polynomial, so it rounds the same everywhere.
double SineTurns(double turns);

}  // namespace soundgen
