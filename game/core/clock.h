// The clock the game reads: timer time, the time of day, the local date and the seed of the random places.
#pragma once

#include <cstdint>

namespace zarvo {

struct LocalDateTime {
    int Year = 2000, Month = 1, Day = 1;
    int Hour = 0, Minute = 0, Second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds; only differences matter.
    virtual int64_t NowMs() const = 0;
    // Seconds since local midnight, as the frame-rate measurement reads it.
    virtual float SecondsSinceMidnight() const = 0;
    virtual LocalDateTime LocalNow() const = 0;
    // A seed drawn from the clock at this moment.
    virtual uint32_t Seed() const = 0;
};

// A clock that moves only when told: every run on it repeats exactly.
class VirtualClock final : public Clock {
public:
    void Advance(int64_t ms) { m_nowMs += ms; }
    int64_t NowMs() const override { return m_nowMs; }
    float SecondsSinceMidnight() const override {
        return static_cast<float>(static_cast<double>((m_startOfDayMs + m_nowMs) % 86400000) / 1000.0);
    }
    LocalDateTime LocalNow() const override;
    uint32_t Seed() const override { return static_cast<uint32_t>(m_nowMs * 2654435761u + 12345u); }

private:
    int64_t m_nowMs = 0;
    // Time of day at virtual time 0: 01:00, where a float of seconds is still fine-grained.
    int64_t m_startOfDayMs = 3600 * 1000;
};

inline LocalDateTime VirtualClock::LocalNow() const {
    LocalDateTime t;
    const int64_t ms = (m_startOfDayMs + m_nowMs) % 86400000;
    t.Hour = static_cast<int>(ms / 3600000);
    t.Minute = static_cast<int>(ms / 60000 % 60);
    t.Second = static_cast<int>(ms / 1000 % 60);
    return t;
}

}  // namespace zarvo
