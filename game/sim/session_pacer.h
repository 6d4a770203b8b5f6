// How the driver's time moves once a session is open: by default with real time, so that waits and time-outs
// mean what they mean in the game; tests that run two drivers in one process share a virtual time instead.
#pragma once

#include "core/clock.h"

#include <chrono>
#include <cstdint>

namespace zarvo::sim {

class SessionPacer {
public:
    virtual ~SessionPacer() = default;
    // The session opens now.
    virtual void Start(VirtualClock& clock) = 0;
    // A handshake pass has waited up to `serviceMs` for the link.
    virtual void HandshakePass(VirtualClock& clock, int serviceMs) = 0;
    // The next frame is due `periodMs` after the last.
    virtual void Frame(VirtualClock& clock, int64_t periodMs) = 0;
};

// Frames wait for their period in real time, and the virtual clock is set to the real time elapsed.
class RealTimePacer final : public SessionPacer {
public:
    void Start(VirtualClock& clock) override;
    void HandshakePass(VirtualClock& clock, int serviceMs) override;
    void Frame(VirtualClock& clock, int64_t periodMs) override;

private:
    void Follow(VirtualClock& clock) const;

    std::chrono::steady_clock::time_point m_realStart;
    std::chrono::steady_clock::time_point m_nextFrame;
    int64_t m_virtualStart = 0;
};

}  // namespace zarvo::sim
