// Placement, the match clock and the close of a match.
#include "match.h"

#include "numbers.h"

#include <cmath>
#include <random>

namespace zarvo {

namespace {

// Uniform single-precision value in [0, 1): 24 random bits, so 1.0 can never come out.
float NextUnit(std::mt19937& rng) { return static_cast<float>(rng() >> 8) * (1.0f / 16777216.0f); }

// A whole number of pixels from 0 to 99, as NextUnit stays below 1.
double Offset(std::mt19937& rng) { return std::floor(static_cast<double>(NextUnit(rng)) * 100.0); }

}  // namespace

// Every mode stops both balls, and no mode touches the scores. Only Start resets the match clock.
// The same seed gives the same places.
void PlacePlayers(MatchState& match, PlaceMode mode, uint32_t clockSeed) {
    auto& p1 = match.Players[1];
    auto& p2 = match.Players[2];
    p1.MX = p1.MY = 0;
    p2.MX = p2.MY = 0;
    std::mt19937 rng(clockSeed);

    const double halfX = match.dispX / 2.0;
    const double halfY = match.dispY / 2.0;
    if (mode == PlaceMode::Start) {
        p1.X = halfX - BallRadius;
        p1.Y = halfY - BallRadius;
        p2.X = halfX + BallRadius;
        p2.Y = halfY + BallRadius;
        p1.Active = p2.Active = true;
        match.ElapsedSeconds = 0;
    } else if (mode == PlaceMode::NearCentre) {
        // Separate declarators fix the order of the draws; reordering them would change the places
        // a seed gives.
        const double o1 = Offset(rng), o2 = Offset(rng), o3 = Offset(rng), o4 = Offset(rng);
        // The offsets only push the balls apart from their start places: at dispX 800, player 1
        // lands at X 250 to 349 and player 2 at 451 to 550.
        p1.X = (halfX - BallRadius) - o1;
        p1.Y = (halfY - BallRadius) - o2;
        p2.X = (halfX + BallRadius) + o3;
        p2.Y = (halfY + BallRadius) + o4;
        p1.Active = p2.Active = true;
    }
}

// The result is taken before the scores are cleared, so a second call without new points would
// turn a win into a draw.
void EndMatch(MatchState& match) {
    match.GameState = GameScreen::StateMenu;
    auto& p1 = match.Players[1];
    auto& p2 = match.Players[2];
    if (p1.Score == p2.Score) match.MatchResult = MatchOutcome::Draw;
    else match.MatchResult = p1.Score > p2.Score ? MatchOutcome::Player1Won : MatchOutcome::Player2Won;
    p1.Score = p2.Score = 0;
}

// The match closes when the seconds equal the limit exactly: a TimeLimit of 5 closes it on second
// 300. With 0, counting from 0 passes the limit at once, so time never closes it.
bool ClockTick(MatchState& match) {
    if (match.GameState != GameScreen::StatePlaying) return false;
    match.ElapsedSeconds = AddInt32(match.ElapsedSeconds, 1);
    // A limit whose seconds do not fit 32 bits is never reached.
    if (static_cast<int64_t>(match.ElapsedSeconds) != static_cast<int64_t>(match.TimeLimit) * 60) return false;
    EndMatch(match);
    return true;
}

}  // namespace zarvo
