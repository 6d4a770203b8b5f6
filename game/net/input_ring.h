// What both input buffers keep of a side's ticks: each tick's key bits with the count of commands stamped
// for it, in a ring by tick; and the one check of an input run from the other side against what is known.
#pragma once

#include "wire.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zarvo::net {

// The host plays player 1 (green), the guest player 2 (blue).
enum class Side : uint8_t { Host = 0, Guest = 1 };
constexpr std::size_t IndexOf(Side side) { return side == Side::Host ? 0 : 1; }

// An entry's byte: the keys in its low four bits, the commands stamped for its tick in its high four.
constexpr KeyBits EntryKeys(uint8_t byte) { return byte & Key::All; }
constexpr uint8_t EntryStamped(uint8_t byte) { return byte >> 4; }

struct InputEntry {
    bool known = false;
    uint32_t tick = 0;
    uint8_t byte = 0;
    uint32_t commandsBefore = 0;  // commands stamped for earlier ticks
    // Whether command number `number` is one of those stamped for this entry's tick.
    bool Holds(uint32_t number) const {
        return number > commandsBefore && number <= commandsBefore + EntryStamped(byte);
    }
};

// A command issued here or taken from the other side, for a tick that may still run.
struct PendingCommand {
    Command command;
    Side from;
};

template <std::size_t N>
class InputRing {
public:
    const InputEntry* Known(uint32_t tick) const {
        const InputEntry& e = m_slots[tick % N];
        return e.known && e.tick == tick ? &e : nullptr;
    }
    InputEntry& At(uint32_t tick) { return m_slots[tick % N]; }
    const std::array<InputEntry, N>& Entries() const { return m_slots; }

private:
    std::array<InputEntry, N> m_slots{};
};

// A pending command of the other side belongs to `tick` exactly when its number falls in the tick's range.
inline bool CommandsFit(const std::vector<PendingCommand>& pending, Side local, const InputEntry& entry) {
    for (const PendingCommand& p : pending)
        if (p.from != local && entry.Holds(p.command.number) != (p.command.tick == entry.tick)) return false;
    return true;
}

// Whether the other side's run agrees with what is known of its ticks: the same bits where known, and from
// `openFrom` on (the ticks not run on final inputs yet) command counts that join up with the neighbours',
// begin at 0 on `keysFrom` and fit the commands already taken (`received` in all, `pending` not yet run).
template <std::size_t N>
std::optional<Reject> CheckRun(const InputRun& run, const InputRing<N>& theirs, uint32_t keysFrom, uint32_t openFrom,
                               const std::vector<PendingCommand>& pending, Side local, uint32_t received) {
    uint32_t ranRemote = received;
    for (const PendingCommand& p : pending) ranRemote -= p.from != local;
    uint32_t before = run.commandsBefore;
    for (std::size_t i = 0; i < run.entries.size(); ++i) {
        const uint32_t t = run.firstTick + static_cast<uint32_t>(i);
        const uint8_t byte = run.entries[i];
        if (const InputEntry* e = theirs.Known(t)) {
            if (e->byte != byte || e->commandsBefore != before) return Reject::Conflict;
        } else if (t >= openFrom) {
            const InputEntry* prev = theirs.Known(t - 1);
            const InputEntry* next = theirs.Known(t + 1);
            if (t == keysFrom && before != 0) return Reject::Conflict;
            if (prev && prev->commandsBefore + EntryStamped(prev->byte) != before) return Reject::Conflict;
            if (next && before + EntryStamped(byte) != next->commandsBefore) return Reject::Conflict;
            if (before < ranRemote || !CommandsFit(pending, local, InputEntry{true, t, byte, before}))
                return Reject::Conflict;
        }
        before += EntryStamped(byte);
    }
    return std::nullopt;
}

// Keeps the entries of a checked run from `openFrom` on that are not known yet.
template <std::size_t N>
void TakeRun(const InputRun& run, InputRing<N>& theirs, uint32_t openFrom) {
    uint32_t before = run.commandsBefore;
    for (std::size_t i = 0; i < run.entries.size(); ++i) {
        const uint32_t t = run.firstTick + static_cast<uint32_t>(i);
        if (t >= openFrom && !theirs.Known(t)) theirs.At(t) = {true, t, run.entries[i], before};
        before += EntryStamped(run.entries[i]);
    }
}

}  // namespace zarvo::net
