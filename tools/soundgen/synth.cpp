// Each effect is a few voices mixed: tones that may glide and noise, with a quick attack, an exponential
// decay and a short fade at the end so that nothing clicks when it stops.
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

namespace {

constexpr double Pi = 3.14159265358979323846;

double Ms(double ms) { return ms * SampleRate / 1000.0; }

struct Voice {
    double startMs = 0;
    double lengthMs = 100;
    double fromHz = 440;  // glides linearly to toHz over the voice; 0 for noise
    double toHz = 440;
    double amplitude = 0.5;
    double decayMs = 50;  // time for the level to fall to about a third
    double attackMs = 0.5;
    double secondHarmonic = 0;  // share of the octave above, for a rounder tone
    bool noise = false;
};

// xorshift32: the same noise on every run.
class Noise {
public:
    double Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<double>(m_state) / 2147483648.0 - 1.0;
    }

private:
    uint32_t m_state = 0x2545F491u;
};

void AddVoice(std::vector<double>& mix, const Voice& v, Noise& noise) {
    const auto first = static_cast<size_t>(Ms(v.startMs));
    const auto count = static_cast<size_t>(Ms(v.lengthMs));
    const double attack = std::max(1.0, Ms(v.attackMs));
    const double fade = Ms(3);
    // (1 - 1/n)^n is about 1/e: a decay by plain multiplication.
    const double keep = 1.0 - 1.0 / Ms(v.decayMs);
    double level = 1.0, phase = 0.0, previousNoise = 0.0;
    for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
        const double t = static_cast<double>(i);
        double gain = v.amplitude * level;
        if (t < attack) gain *= (t + 1) / attack;
        const double left = static_cast<double>(count - i);
        if (left < fade) gain *= left / fade;
        double s = 0;
        if (v.noise) {
            // Differenced noise: the highs of a crack without the hiss of the lows.
            const double n = noise.Next();
            s = (n - previousNoise) * 0.5;
            previousNoise = n;
        } else {
            const double hz = v.fromHz + (v.toHz - v.fromHz) * t / static_cast<double>(count);
            s = SineTurns(phase) + v.secondHarmonic * SineTurns(2 * phase);
            phase += hz / SampleRate;
            phase -= std::floor(phase);
        }
        mix[first + i] += gain * s;
        level *= keep;
    }
}

Sound Render(const char* name, double lengthMs, std::initializer_list<Voice> voices) {
    std::vector<double> mix(static_cast<size_t>(Ms(lengthMs)), 0.0);
    Noise noise;
    for (const Voice& v : voices) AddVoice(mix, v, noise);
    Sound sound{name, {}};
    sound.samples.reserve(mix.size());
    for (const double m : mix) {
        const double scaled = std::clamp(m, -1.0, 1.0) * 32767.0;
        sound.samples.push_back(static_cast<int16_t>(std::lround(scaled)));
    }
    return sound;
}

}  // namespace

double SineTurns(double turns) {
    double x = turns - std::floor(turns);
    // Fold onto a quarter turn either side of zero, where the series is short and exact enough.
    if (x > 0.75) x -= 1.0;
    else if (x > 0.25) x = 0.5 - x;
    const double a = 2 * Pi * x;
    const double a2 = a * a;
    return a * (1 - a2 / 6 * (1 - a2 / 20 * (1 - a2 / 42 * (1 - a2 / 72 * (1 - a2 / 110)))));
}

std::vector<Sound> MakeAllSounds() {
    return {
        // A knock: a low tone that drops, with a touch of noise at its start.
        Render("bounce.wav", 110,
               {{0, 110, 230, 140, 0.55, 22, 0.5, 0.3, false}, {0, 25, 0, 0, 0.25, 4, 0.2, 0, true}}),
        // A crack: a burst of bright noise over a falling ring and a thump.
        Render("wall.wav", 180,
               {{0, 180, 0, 0, 0.5, 28, 0.2, 0, true},
                {0, 160, 1250, 880, 0.2, 40, 0.5, 0, false},
                {0, 120, 95, 70, 0.3, 30, 0.5, 0, false}}),
        // Back in play: two notes going up.
        Render("replace.wav", 240,
               {{0, 110, 523.25, 523.25, 0.4, 60, 3, 0.2, false}, {110, 130, 783.99, 783.99, 0.4, 70, 3, 0.2, false}}),
        // A winner: a major arpeggio rising to the octave.
        Render("win.wav", 490,
               {{0, 490, 523.25, 523.25, 0.26, 110, 4, 0.15, false},
                {110, 380, 659.26, 659.26, 0.26, 110, 4, 0.15, false},
                {220, 270, 783.99, 783.99, 0.26, 110, 4, 0.15, false},
                {330, 160, 1046.5, 1046.5, 0.3, 90, 4, 0.15, false}}),
        // A draw: two even notes going down.
        Render(
            "draw.wav", 430,
            {{0, 200, 392.0, 392.0, 0.45, 110, 4, 0.35, false}, {170, 260, 329.63, 329.63, 0.45, 120, 4, 0.35, false}}),
        // A click: a tick too short to be a note.
        Render("click.wav", 30, {{0, 30, 2200, 1800, 0.5, 4, 0.2, 0, false}, {0, 8, 0, 0, 0.25, 1.5, 0.1, 0, true}}),
        // A pad is there: two quick blips going up.
        Render("pad.wav", 210,
               {{0, 75, 880, 880, 0.4, 40, 2, 0.1, false}, {95, 115, 1318.5, 1318.5, 0.4, 45, 2, 0.1, false}}),
    };
}

}  // namespace soundgen
