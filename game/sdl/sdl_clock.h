// The game's clock on SDL's tick counter and the local time of day.
#pragma once

#include "core/clock.h"

namespace zarvo::sdl {

class SdlClock final : public Clock {
public:
    int64_t NowMs() const override;
    float SecondsSinceMidnight() const override;
    LocalDateTime LocalNow() const override;
    uint32_t Seed() const override;
};

}  // namespace zarvo::sdl
