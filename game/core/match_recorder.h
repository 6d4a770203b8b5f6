// What hears every step of a match's life-cycle after it ran, so that the match can be kept and played again.
#pragma once

#include "key_codes.h"

#include <cstdint>

namespace zarvo {

struct ProgramState;
struct TickResult;

// How a kept match came to its end.
enum class MatchEnd : uint8_t {
    Points = 1,
    Time = 2,
    Escape = 3,
    // Closed from outside a tick: a pad's Start, or a session's close command from either machine.
    Closed = 4,
    SessionEnded = 5,
    // The program ended while the match ran.
    ProgramEnded = 6,
};

class MatchRecorder {
public:
    virtual ~MatchRecorder() = default;

    // The newest `count` kept matches stay; 0 keeps none.
    virtual void Keep(int32_t count) = 0;
    // StartMatch ran; `shared` in a network session.
    virtual void Started(const ProgramState& state, bool shared) = 0;
    // RunMoveTick ran on `keys` with `seed`.
    virtual void MoveTickRan(const ProgramState& state, const KeyState& keys, uint32_t seed,
                             const TickResult& result) = 0;
    // RunClockTick ran; `closed` is what it returned.
    virtual void ClockTickRan(const ProgramState& state, bool closed) = 0;
    // CloseMatch ran (`how`: Closed or SessionEnded), while a match ran or not.
    virtual void Closed(const ProgramState& state, MatchEnd how) = 0;
    // The program ends: a match still running is kept as it stands.
    virtual void ProgramEnds(const ProgramState& state) = 0;
};

}  // namespace zarvo
