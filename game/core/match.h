// The state of a match that every part of the game shares, and the rules that place, time and close it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zarvo {

struct Player {
    double X = 0;  // centre, pixels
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

// The screen `GameState` selects. Stored in 16 bits, so any value a driver sets stays representable; nothing
// sets StateUnused, and it draws nothing, like every value without a name.
enum class GameScreen : int16_t {
    StateMenu = 0,
    StateUnused = 1,
    StateNotYet = 2,
    StateCredits = 3,
    StatePlaying = 4,
    StateBlank = 5,
};

// How the last match ended, as the menu names it; None before the first.
enum class MatchOutcome : int32_t {
    None = 0,
    Player1Won = 1,
    Player2Won = 2,
    Draw = 3,
};

// Where PlacePlayers puts the balls: the start places, random places near the centre, or (any other value)
// nowhere: both balls only stop.
enum class PlaceMode : int16_t {
    Start = 0,
    NearCentre = 1,
    StopOnly = 2,
};

inline constexpr double BallRadius = 51;
inline constexpr double ContactDistance = 102;

struct MatchState {
    PlayerTable Players;
    GameScreen GameState = GameScreen::StateMenu;
    MatchOutcome MatchResult = MatchOutcome::None;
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

// The generator is reseeded from `clockSeed` at every call.
void PlacePlayers(MatchState& match, PlaceMode mode, uint32_t clockSeed);

void EndMatch(MatchState& match);

// One second of the match clock; true when it closed the match.
bool ClockTick(MatchState& match);

}  // namespace zarvo
