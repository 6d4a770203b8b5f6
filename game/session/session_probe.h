// What a driver or a test may watch and steer in a session. The game attaches none.
#pragma once

#include <cstdint>

namespace zarvo {
struct ProgramState;
}

namespace zarvo::net {

class Transport;

class SessionProbe {
public:
    virtual ~SessionProbe() = default;
    // False holds the next movement tick back for now; `movesRun` ticks have run.
    virtual bool MayRun(int64_t movesRun) = 0;
    // Movement tick `tick` (counted from 1) has run on `state`, before its hash is taken.
    virtual void TickRan(uint32_t tick, ProgramState& state) = 0;
    // A wait for the other side's keys ended after `ms`.
    virtual void Stalled(int64_t ms) = 0;
    // The delay in use changed to `delay` at the tick both sides agreed on.
    virtual void DelayChanged(int32_t delay) = 0;
    // The timeline's start moved `ms` later for a stall or a freeze, instead of running the backlog fast.
    virtual void TimelineShifted(int64_t ms) = 0;
    // A rollback session ran `ticks` again on the other side's real keys, and the other ball moved
    // `shiftPx` on this screen for it.
    virtual void Corrected(uint32_t /*ticks*/, double /*shiftPx*/) {}
    // The session closes its link, at its end or a failed handshake's: the link's figures are final.
    virtual void LinkClosing(const Transport& link) = 0;
};

}  // namespace zarvo::net
