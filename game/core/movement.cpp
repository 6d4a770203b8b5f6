// The movement tick and Bounce, with arithmetic that stays finite and loops that stay short.
#include "movement.h"

#include "numbers.h"

#include <cmath>

namespace zarvo {

bool BallsTouch(const PlayerTable& players) {
    const Player& p1 = players[1];
    const Player& p2 = players[2];
    const double dx = p1.X - p2.X;
    const double dy = p1.Y - p2.Y;
    const int32_t squares = AddInt32(ToInt32(dx * dx), ToInt32(dy * dy));
    return std::sqrt(static_cast<double>(squares)) < ContactDistance;
}

namespace {

void Accelerate(double& speed, double by) { speed = Finite(speed + by); }

void Clamp(double& speed, int32_t limit) {
    const double top = limit;
    if (speed > top) speed = top;
    if (speed < -top) speed = -top;
}

struct MovementKeys {
    bool left, right, up, down, a, d, w, s;
};

void ApplyFree(MatchState& match, const MovementKeys& k) {
    Player& p1 = match.Players[1];
    Player& p2 = match.Players[2];
    if (k.left) Accelerate(p1.MX, -1);
    if (k.right) Accelerate(p1.MX, 1);
    if (k.up) Accelerate(p1.MY, -1);
    if (k.down) Accelerate(p1.MY, 1);
    if (k.a) Accelerate(p2.MX, -1);
    if (k.d) Accelerate(p2.MX, 1);
    if (k.w) Accelerate(p2.MY, -1);
    if (k.s) Accelerate(p2.MY, 1);
}

// In contact a key acts only when it moves its own ball away from the other along its axis.
void ApplyInContact(MatchState& match, const MovementKeys& k) {
    Player& p1 = match.Players[1];
    Player& p2 = match.Players[2];
    const double dx = RoundHalfEven(p2.X - p1.X);
    const double dy = RoundHalfEven(p2.Y - p1.Y);
    if (k.left && dx > 0) Accelerate(p1.MX, -1);
    if (k.right && dx < 0) Accelerate(p1.MX, 1);
    if (k.up && dy > 0) Accelerate(p1.MY, -1);
    if (k.down && dy < 0) Accelerate(p1.MY, 1);
    if (k.a && dx < 0) Accelerate(p2.MX, -1);
    if (k.d && dx > 0) Accelerate(p2.MX, 1);
    if (k.w && dy < 0) Accelerate(p2.MY, -1);
    if (k.s && dy > 0) Accelerate(p2.MY, 1);
}

}  // namespace

void ReadKeyboard(MatchState& match, const KeyState& keys, TickResult& result) {
    const auto down = [&](Scan::Code scan) { return IsDown(keys, scan); };

    if (down(Scan::Escape)) {
        result.escapeSeen = true;
        EndMatch(match);
        result.matchClosed = true;
    }
    if (down(Scan::Tab)) match.ShowDebug = !match.ShowDebug;
    if (match.DropPending) return;

    const MovementKeys k{down(Scan::Left), down(Scan::Right), down(Scan::Up), down(Scan::Down),
                         down(Scan::A),    down(Scan::D),     down(Scan::W),  down(Scan::S)};
    if (BallsTouch(match.Players)) ApplyInContact(match, k);
    else ApplyFree(match, k);

    for (int i = 1; i <= 2; ++i) {
        Clamp(match.Players[i].MX, match.SpeedLimit);
        Clamp(match.Players[i].MY, match.SpeedLimit);
    }
}

bool Bounce(PlayerTable& players, int32_t bouncing) {
    if (!BallsTouch(players)) return false;
    Player& p1 = players[1];
    Player& p2 = players[2];

    players[PlayerTable::Scratch] = p1;
    const Player& before = players[PlayerTable::Scratch];
    const double keep = AddInt32(bouncing, -1);
    const double give = bouncing;
    p1.MX = Finite(keep * p1.MX + give * p2.MX);
    p1.MY = Finite(keep * p1.MY + give * p2.MY);
    p2.MX = Finite(keep * p2.MX + give * before.MX);
    p2.MY = Finite(keep * p2.MY + give * before.MY);
    return true;
}

namespace {

enum class Axis { X, Y };

double& Position(Player& p, Axis axis) { return axis == Axis::X ? p.X : p.Y; }
double Speed(const Player& p, Axis axis) { return axis == Axis::X ? p.MX : p.MY; }

bool SpeedsDiffer(const Player& a, const Player& b) { return a.MX != b.MX || a.MY != b.MY; }

// Bounce, noting the tick's first contact that changed a speed.
bool BounceNoted(MatchState& match, TickResult& result) {
    const Player p1 = match.Players[1], p2 = match.Players[2];
    if (!Bounce(match.Players, match.Bouncing)) return false;
    if (!result.bounceX && (SpeedsDiffer(p1, match.Players[1]) || SpeedsDiffer(p2, match.Players[2])))
        result.bounceX = (p1.X + p2.X) / 2;
    return true;
}

// Steps of one pixel along `axis`, Bounce after each; true when a Bounce hit.
// The counter starts at 1 for either sign: a positive speed v gives floor(v) steps, a negative one 2 - ceil(v).
bool StepRun(MatchState& match, int index, Axis axis, TickResult& result) {
    const double speed = Speed(match.Players[index], axis);
    if (speed == 0) return false;
    const int dir = speed > 0 ? 1 : -1;
    const double steps = speed > 0 ? std::floor(speed) : 2 - std::ceil(speed);
    for (double k = 1; k <= steps; ++k) {
        double& pos = Position(match.Players[index], axis);
        const double before = pos;
        pos = before + dir;
        // A step that no longer moves the ball repeats the previous test exactly: nothing more can happen.
        if (pos == before && k > 1) return false;
        if (BounceNoted(match, result)) return true;
    }
    return false;
}

void ApplyFriction(double& speed) {
    speed = speed / Friction;
    if (speed > -StopThreshold && speed < StopThreshold) speed = 0;
}

void ScoreWallHit(MatchState& match, int hitter, TickResult& result) {
    result.wallHit[static_cast<size_t>(hitter - 1)] = true;
    match.DropPending = true;
    match.TimeToDrop = PauseTicks;
    match.LastHitter = hitter;
    Player& other = match.Players[hitter == 1 ? 2 : 1];
    other.Score = AddInt32(other.Score, 1);
}

void PushFromWalls(MatchState& match, int index, TickResult& result) {
    Player& p = match.Players[index];
    const double right = match.dispX - 1.0;
    const double bottom = match.dispY - 1.0;
    if (p.X - BallRadius < 0) {
        p.X = PushToBorder(p.X, -BallRadius, 0, +1);
        ScoreWallHit(match, index, result);
    }
    if (p.X + BallRadius > right) {
        p.X = PushToBorder(p.X, BallRadius, right, -1);
        ScoreWallHit(match, index, result);
    }
    if (p.Y - BallRadius < 0) {
        p.Y = PushToBorder(p.Y, -BallRadius, 0, +1);
        ScoreWallHit(match, index, result);
    }
    if (p.Y + BallRadius > bottom) {
        p.Y = PushToBorder(p.Y, BallRadius, bottom, -1);
        ScoreWallHit(match, index, result);
    }
}

void MoveBall(MatchState& match, int index, TickResult& result) {
    Player& p = match.Players[index];
    p.Y = Finite(p.Y + p.MY);
    if (!StepRun(match, index, Axis::X, result)) StepRun(match, index, Axis::Y, result);
    ApplyFriction(p.MX);
    ApplyFriction(p.MY);
    PushFromWalls(match, index, result);
}

// How many single steps of `dir` from `pos` stay inside its binade (same sign and exponent), where
// every step is exact and so one addition gives the same result as the steps one by one.
double ExactStepsWithinBinade(double pos, int dir) {
    const double mag = std::fabs(pos);
    if (mag < 2 || mag >= 9007199254740992.0) return 0;  // near zero, or a pixel no longer exact
    int exponent = 0;
    std::frexp(mag, &exponent);  // mag in [2^(exponent-1), 2^exponent)
    const double low = std::ldexp(1.0, exponent - 1);
    const double high = std::ldexp(1.0, exponent);
    const bool outward = (pos > 0) == (dir > 0);
    return outward ? std::ceil(high - mag) - 1 : std::floor(mag - low);
}

}  // namespace

double PushToBorder(double pos, double offset, double border, int dir) {
    constexpr double Margin = 4;  // well clear of the border, rounding of pos + offset cannot matter
    while (std::floor(pos + offset) != border) {
        if (!std::isfinite(pos) || pos + dir == pos) return border - offset;
        const double remaining = std::fabs(border - std::floor(pos + offset));
        const double jump = std::fmin(remaining - Margin, ExactStepsWithinBinade(pos, dir));
        pos = jump >= 1 ? pos + dir * jump : pos + dir;
    }
    return pos;
}

TickResult MoveTick(MatchState& match, const KeyState& keys, uint32_t clockSeed) {
    TickResult result;
    try {
        ReadKeyboard(match, keys, result);
        if (match.DropPending && match.TimeToDrop < 0) {
            match.DropPending = false;
            PlacePlayers(match, PlaceMode::NearCentre, clockSeed);
            result.replaced = true;
        }
        if (match.DropPending) {
            match.TimeToDrop = AddInt32(match.TimeToDrop, -1);
            return result;
        }
        for (int i = 1; i < PlayerTable::Count; ++i) MoveBall(match, i, result);
        if (match.Players[1].Score == match.FragLimit || match.Players[2].Score == match.FragLimit) {
            EndMatch(match);
            result.matchClosed = true;
        }
    } catch (const GameError& e) {
        result.error = e;
    }
    return result;
}

}  // namespace zarvo
