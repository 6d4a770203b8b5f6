// Lockstep inputs: both players' key bits and commands per movement tick, what this side sends, what it
// takes from the other, and whether the next tick may run.
#pragma once

#include "input_ring.h"
#include "wire.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zarvo::net {

struct StampedCommand {
    Side from = Side::Host;
    CommandKind kind = CommandKind::Play;
    uint8_t value = 0;
    bool operator==(const StampedCommand&) const = default;
};

// What tick NextTick() runs with, the same on both machines.
struct TickInputs {
    std::array<KeyBits, 2> keys{};  // [0] player 1, [1] player 2
    // The host's commands first, then the guest's, each in the order they were given.
    std::vector<StampedCommand> commands;
};

// Keys read at tick n act at tick n + delay; ticks before the first delay run with no keys. Tick n runs
// only when both players' bits for it are known and every command the other side stamped for it or
// earlier has arrived, since commands travel on another channel than the inputs that announce them.
// The host changes the delay with a Delay command: from the tick it runs at on, both sides place their
// keys by the new delay (see Advance for the ticks a change opens or closes).
class LockstepInputs {
public:
    static constexpr uint32_t Window = 64;
    static constexpr int32_t MaxCommandsPerTick = 15;

    // `firstTick` is where the session's ticks go on after a rejoin, 0 at its start; the `delay` ticks
    // from there run with no keys, as at the start.
    LockstepInputs(Side local, int32_t delay, uint32_t firstTick = 0);

    int32_t Delay() const { return m_delay; }
    int32_t FirstDelay() const { return m_firstDelay; }
    // A Delay command runs: keys read from this tick on act `delay` ticks later.
    void SetDelay(int32_t delay);
    uint32_t NextTick() const { return m_next; }

    bool MayRun() const;
    // The inputs of NextTick(); only when MayRun().
    TickInputs Inputs() const;
    // NextTick() has run: `localKeys`, read in it, are this side's bits for NextTick() + delay. After a
    // rise of the delay the ticks between the last bits and those stay as the last bits were; after a fall
    // the bits already given stand and keys read meanwhile are dropped, until NextTick() + delay reaches
    // the first tick without bits.
    void Advance(KeyBits localKeys);

    // A command of this side, stamped for the first tick that has no local bits yet; nothing when that tick
    // holds too many. `value` is the new delay of a Delay command.
    std::optional<Command> Issue(CommandKind kind, uint8_t value = 0);

    // The packet to send after each tick, and again while waiting: the newest local bits with the 16
    // before them, from earlier still where the other side has not acknowledged them. Nothing before the
    // first tick has run.
    std::optional<InputRun> Outgoing() const;

    // This side's commands the other side may still be waiting for, until its bits show it has run past
    // their tick: copies of them go with the input packets, so that a lost reliable packet does not hold
    // the other side for the link's resend time.
    const std::vector<Command>& Unconfirmed() const { return m_unconfirmed; }

    // Nothing when the packet was taken (including one that brought nothing new, like the copy of a
    // command already taken); otherwise why not, and then nothing of it was used.
    std::optional<Reject> Receive(const InputRun& run);
    std::optional<Reject> Receive(const Command& command);

    // The first of the other side's ticks not known here.
    uint32_t RemoteAckNext() const;

private:
    static std::size_t Slot(uint32_t tick) { return tick % Window; }
    bool EntryCommandsFor(uint32_t number, uint32_t& tick) const;

    Side m_local;
    int32_t m_firstDelay;
    int32_t m_delay;
    // The longest delay announced in the session: what bounds how far the other side may be ahead.
    int32_t m_widestDelay;
    uint32_t m_next = 0;
    // The first tick with keys: firstTick + the first delay.
    uint32_t m_keysFrom = 0;

    InputRing<Window> m_mine;
    uint32_t m_mineEnd;          // local bits are known for ticks below this: NextTick() + delay
    uint8_t m_stampedAtEnd = 0;  // commands stamped for m_mineEnd, the tick not yet recorded
    uint32_t m_issued = 0;
    uint32_t m_peerAckNext;  // the other side has all local ticks below this

    InputRing<Window> m_theirs;
    uint32_t m_theirNewest = 0;
    uint32_t m_received = 0;                 // the other side's commands taken so far
    std::vector<PendingCommand> m_commands;  // issued or received, not yet run
    std::array<Command, Window> m_taken{};   // the other side's latest commands, by number
    std::vector<Command> m_unconfirmed;
};

}  // namespace zarvo::net
