// What a person hears or feels of the game: the effects of a tick and of the menu, and the log that lets
// each one out once even when the same tick is run again.
#pragma once

#include "match.h"
#include "movement.h"

#include <cstdint>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

namespace zarvo {

enum class EffectKind : uint8_t { Bounce, Wall, Replace, Win, Draw, Click, Pad };

inline constexpr int EffectKindCount = 7;

// "bounce", "wall", ...: the name the headless driver prints and the sound file's name.
std::string_view EffectName(EffectKind kind);

// Pan from -100 (all left) to 100 (all right); 0 for what happens nowhere on the field.
struct Effect {
    EffectKind kind = EffectKind::Click;
    uint32_t tick = 0;
    int32_t player = 0;  // the ball it belongs to, the winner; 0 for none
    int32_t pan = 0;

    bool operator==(const Effect&) const = default;
};

// Where an x on a field `dispX` wide is heard.
int32_t PanFor(double x, int32_t dispX);

// The effects of one movement tick, from what it did and the state it left, in the order they happened.
std::vector<Effect> TickEffects(uint32_t tick, const TickResult& result, const MatchState& match);

// The end of a match that closed outside a movement tick (the clock, a command): who won, or a draw.
Effect MatchEndEffect(uint32_t tick, const MatchState& match);

// Keyed by (tick, kind, player): a key once let out is never let out again, so a tick run a second time
// repeats nothing, and an effect seen in any run is not lost. Keys far behind the newest tick are forgotten;
// nothing is ever run again that long after.
class EffectLog {
public:
    static constexpr uint32_t KeptTicks = 256;

    // True the first time this effect's key is seen.
    bool Admit(const Effect& effect);

private:
    using Key = std::tuple<uint32_t, EffectKind, int32_t>;
    std::set<Key> m_seen;
    uint32_t m_newest = 0;
};

}  // namespace zarvo
