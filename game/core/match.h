// The state of a match that every part of the game shares, and the rules that place, time and close it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zarvo {

struct Player {
    double X = 0;   // centre, pixels
    double Y = 0;
    double MX = 0;  // speed, pixels per tick
    double MY = 0;
    bool Active = false;
    int32_t Score = 0;
};

// Players 1 and 2, and slot 3 where Bounce keeps player 1's speeds while it changes them.
class PlayerTable {
public:
    static constexpr int Count = 3;
    static constexpr int Scratch = 3;
    Player& operator[](int index) { return m_slots.at(static_cast<std::size_t>(index - 1)); }
    const Player& operator[](int index) const { return m_slots.at(static_cast<std::size_t>(index - 1)); }

private:
    std::array<Player, Count> m_slots{};
};

inline constexpr int16_t StateMenu = 0;
inline constexpr int16_t StateNotYet = 2;
inline constexpr int16_t StateCredits = 3;
inline constexpr int16_t StatePlaying = 4;
inline constexpr int16_t StateBlank = 5;

inline constexpr double BallRadius = 51;
inline constexpr double ContactDistance = 102;

struct MatchState {
    PlayerTable Players;
    int16_t GameState = StateMenu;
    int32_t MatchResult = 0;
    bool DropPending = false;
    int32_t TimeToDrop = 0;
    int32_t LastHitter = 0;
    int32_t ElapsedSeconds = 0;
    bool ShowDebug = false;

    int32_t dispX = 0;
    int32_t dispY = 0;
    int32_t Bouncing = 0;
    int32_t TimeLimit = 0;
    int32_t FragLimit = 0;
    int32_t SpeedLimit = 0;
};

// Mode 0: start places; mode 1: random places near the centre; any other mode only stops both balls.
// The generator is reseeded from `clockSeed` at every call.
void PlacePlayers(MatchState& match, int16_t mode, uint32_t clockSeed);

void EndMatch(MatchState& match);

// One second of the match clock.
void ClockTick(MatchState& match);

}  // namespace zarvo
