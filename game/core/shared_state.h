// The shared fields of the program state as one plain value: a fixed little-endian image that can be
// copied, compared, hashed, sent and stored, and put back into a program state.
#pragma once

#include "program_state.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zarvo {

// Reals by their bits, since both machines compute them alike; GameState as "a match runs".
inline constexpr std::size_t SharedStateSize = 118;

struct SharedState {
    std::array<uint8_t, SharedStateSize> bytes{};
    bool operator==(const SharedState&) const = default;
};

SharedState CaptureShared(const ProgramState& state);

// Puts the shared fields back. A match that runs shows the field; one that does not leaves the screen this
// machine shows, or the menu where it showed the field. A timer switched on again starts its beat anew.
void RestoreShared(ProgramState& state, const SharedState& shared);

// FNV-1a over the image.
uint64_t SharedStateHash(const SharedState& shared);
inline uint64_t SharedStateHash(const ProgramState& state) { return SharedStateHash(CaptureShared(state)); }

}  // namespace zarvo
