// Keyboard set-up and the keyboard step: Escape, Tab, the movement keys and the speed clamp.
#include "keyboard.h"

#include "errors.h"
#include "numbers.h"

#include <cmath>

namespace zarvo {

// Only a failed Create makes the result false. The later steps are guarded one by one, so a failed
// SetDataFormat still leaves Acquire to be tried; exceptions other than GameError pass through.
bool InitKeyboard(KeyboardDevice& device) {
    if (!device.Create()) return false;
    const auto tryStep = [](auto&& step) {
        try {
            step();
        } catch (const GameError&) {
        }
    };
    tryStep([&] { device.SetDataFormat(); });
    tryStep([&] { device.SetCooperativeLevel(); });
    tryStep([&] { device.Acquire(); });
    return true;
}

// The squares become 32-bit integers before the sum, and the comparison is strict: centres 102
// apart on one axis give 10404, root 102, no contact; 72 apart on both axes give 10368, root about
// 101.8, contact.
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

// ReadKeyboard fills this by position, so the field order must match its initialiser.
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
    // An offset of up to half a pixel rounds to 0, and then neither key of that axis acts for
    // either ball. With player 1 at X 100 and player 2 at 180, dx is 80: Left and D act, Right and
    // A do not.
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

void ReadKeyboard(MatchState& match, KeyboardDevice& device, KeyState& keys, MatchTimers& timers) {
    device.GetDeviceState(keys);
    const auto down = [&](int scan) { return keys[static_cast<size_t>(scan)] != 0; };

    // EndMatch leaves the timers alone, so they are switched off here. The step then goes on to
    // Tab and steering.
    if (down(Scan::Escape)) {
        timers.tmrMove.SetEnabled(false);
        timers.tmrTimeLimit.SetEnabled(false);
        EndMatch(match);
    }
    if (down(Scan::Tab)) match.ShowDebug = !match.ShowDebug;
    // While a drop is pending, steering and the speed clamp are both skipped.
    if (match.DropPending) return;

    const MovementKeys k{down(Scan::Left), down(Scan::Right), down(Scan::Up), down(Scan::Down),
                         down(Scan::A),    down(Scan::D),     down(Scan::W),  down(Scan::S)};
    if (BallsTouch(match.Players)) ApplyInContact(match, k);
    else ApplyFree(match, k);

    // Each axis is limited by itself, even with no key down, so a diagonal speed can exceed
    // SpeedLimit.
    for (int i = 1; i <= 2; ++i) {
        Clamp(match.Players[i].MX, match.SpeedLimit);
        Clamp(match.Players[i].MY, match.SpeedLimit);
    }
}

}  // namespace zarvo
