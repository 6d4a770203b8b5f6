// Rollback inputs: both players' key bits and commands per movement tick, known or predicted, a ring of
// snapshots of the shared state, and the re-run from the first tick that newer bits proved wrong.
#pragma once

#include "core/program_state.h"
#include "core/shared_state.h"
#include "lockstep_inputs.h"
#include "wire.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zarvo::net {

// What a run of a tick lets out. A re-run calls these again for the same tick: the receiver keys them.
class TickSink {
public:
    virtual ~TickSink() = default;
    // A command stamped for `tick` ran at its start; `closed`: it closed the match.
    virtual void CommandRan(uint32_t /*tick*/, const StampedCommand& /*command*/, const ProgramState& /*state*/,
                            bool /*closed*/) {}
    // A clock tick ran at the start of `tick`; `closed`: the time limit closed the match.
    virtual void ClockTickRan(uint32_t /*tick*/, const ProgramState& /*state*/, bool /*closed*/) {}
    virtual void MoveTickRan(uint32_t tick, const ProgramState& state, const KeyState& keys, uint32_t seed,
                             const TickResult& result) = 0;
    // Everything of `tick` ran, whether the match moved or not.
    virtual void TickEnded(uint32_t /*tick*/, ProgramState& /*state*/) {}
};

// Keys read while tick n runs act at tick n + delay, ticks before the delay run with no keys, as in
// lockstep. A tick runs at once on the other side's bits where they are known and on its last known bits
// where not; the state before each tick is kept, so that bits or a command arriving for a tick already
// run restore it and run again up to now. At most `window` ticks run on predictions; then the side waits.
class RollbackInputs {
public:
    static constexpr int32_t MinWindow = MinRollbackWindow;
    static constexpr int32_t MaxWindow = MaxRollbackWindow;
    static constexpr int32_t DefaultWindow = 12;
    static constexpr int32_t MaxInputDelay = MaxDelay;
    static constexpr int32_t DefaultInputDelay = 1;
    static constexpr uint32_t Span = 128;  // ticks of bits kept: more than 2 (window + delay) + 1
    static constexpr int32_t MaxCommandsPerTick = 15;

    // `firstTick` is where the ticks go on after a rejoin, 0 at the session's start; the `delay` ticks from
    // there run with no keys.
    RollbackInputs(Side local, int32_t delay, int32_t window, uint64_t sessionSeed, uint32_t firstTick = 0);

    // The clock ticks run once the movement ticks before `tick` have: they fall at the start of the next.
    static uint32_t ClockTicksBefore(uint32_t tick);

    int32_t Delay() const { return m_delay; }
    int32_t Window() const { return m_window; }
    // The next tick of the timeline this side shows.
    uint32_t NextTick() const { return m_next; }
    // Ticks that ran on final inputs; after Correct(), the states before them are the same on both sides.
    uint32_t ConfirmedTicks() const { return m_verified; }
    uint64_t Corrections() const { return m_corrections; }
    uint64_t TicksRunAgain() const { return m_rerun; }

    // NextTick() may run: fewer than `window` ticks run on predictions.
    bool MayRun() const { return m_next - m_verified < static_cast<uint32_t>(m_window); }
    // Restores the state before the first tick whose inputs changed since it ran and runs again up to
    // NextTick(); the number of ticks run again.
    uint32_t Correct(ProgramState& state, TickSink& sink);
    // Runs NextTick() (correcting first): `localKeys`, read now, are this side's bits for NextTick() + delay;
    // `tab` is this machine's own overlay key, seen only the first time a tick runs.
    void Run(ProgramState& state, KeyBits localKeys, bool tab, TickSink& sink);

    // A second state that runs each tick once, when its inputs are final: what is kept and hashed. It
    // starts as the state before ConfirmedTicks(); both must outlive this.
    void FollowConfirmed(ProgramState& confirmed, TickSink& sink);

    // The shared state before `tick`, while it is kept: from ConfirmedTicks() to NextTick() at least.
    std::optional<SharedState> StateBefore(uint32_t tick, const ProgramState& state) const;
    // The tick whose state a ring slot holds, for the tests.
    std::optional<uint32_t> SlotTick(std::size_t slot) const;

    // A command of this side, stamped for NextTick() + delay; nothing when that tick holds too many.
    std::optional<Command> Issue(CommandKind kind);
    // The packet to send after each tick and while waiting: the local bits from the first the other side
    // lacks (at least the 16 newest), at most MaxInputRun of them.
    std::optional<InputRun> Outgoing() const;
    // This side's commands the other side may still lack, sent again with the inputs.
    const std::vector<Command>& Unconfirmed() const { return m_unconfirmed; }

    // Nothing when taken; otherwise why not, and nothing of it was used.
    std::optional<Reject> Receive(const InputRun& run);
    std::optional<Reject> Receive(const Command& command);

    // The first of the other side's ticks whose bits are not known here.
    uint32_t RemoteAckNext() const;

private:
    // What a tick ran with, to tell whether it must run again.
    struct Used {
        uint32_t tick = 0;
        KeyBits remote = 0;
        uint32_t commands = 0;
    };
    struct Snapshot {
        bool kept = false;
        uint32_t tick = 0;
        SharedState state;
    };

    KeyBits RemoteBits(uint32_t tick) const;
    TickInputs InputsFor(uint32_t tick) const;
    void Apply(ProgramState& state, uint32_t tick, bool tab, TickSink& sink) const;
    void Step(ProgramState& state, uint32_t tick, bool tab, TickSink& sink);
    // The ticks newly on final inputs: the confirmed state runs them, and their commands are let go.
    void Settle();
    void AdvanceKnown();
    uint32_t RemoteLimit() const;

    Side m_local;
    int32_t m_delay;
    int32_t m_window;
    uint64_t m_seed;
    uint32_t m_keysFrom;  // the first tick with keys: firstTick + delay
    uint32_t m_next;
    uint32_t m_verified;
    uint32_t m_knownNext;  // every input of the ticks below this is known
    uint64_t m_corrections = 0;
    uint64_t m_rerun = 0;

    InputRing<Span> m_mine;
    uint32_t m_mineEnd;
    uint8_t m_stampedAtEnd = 0;
    uint32_t m_issued = 0;
    uint32_t m_peerAckNext;

    InputRing<Span> m_theirs;
    uint32_t m_theirNewest = 0;
    uint32_t m_received = 0;
    std::vector<PendingCommand> m_commands;  // issued or received, for ticks that may still run
    std::array<Command, Span> m_taken{};
    std::vector<Command> m_unconfirmed;

    std::array<Used, Span> m_used{};
    std::vector<Snapshot> m_ring;

    ProgramState* m_confirmed = nullptr;
    TickSink* m_confirmedSink = nullptr;
    uint32_t m_confirmedNext;
};

}  // namespace zarvo::net
