// The rollback input buffer: local history, the other side's bits and commands, predictions, the snapshot
// ring and the re-run.
#include "rollback_inputs.h"

#include "core/errors.h"
#include "core/match_timers.h"
#include "state_hash.h"

#include <algorithm>

namespace zarvo::net {

namespace {

void HoldBits(KeyState& keys, KeyBits bits, Scan::Code left, Scan::Code right, Scan::Code up, Scan::Code down) {
    keys[left] = bits & Key::Left ? KeyHeld : 0;
    keys[right] = bits & Key::Right ? KeyHeld : 0;
    keys[up] = bits & Key::Up ? KeyHeld : 0;
    keys[down] = bits & Key::Down ? KeyHeld : 0;
}

// Clock ticks fall between movement ticks as on the shared timeline: those due after movement tick
// n - 1 and before movement tick n run at the start of n.
int64_t ClockTicksBy(int64_t moveTick) {
    const int64_t ms = moveTick * MoveIntervalMs;
    return (ms + ClockIntervalMs - 1) / ClockIntervalMs;
}
}  // namespace

RollbackInputs::RollbackInputs(Side local, int32_t delay, int32_t window, uint64_t sessionSeed, uint32_t firstTick)
    : m_local(local),
      m_delay(delay),
      m_window(window),
      m_seed(sessionSeed),
      m_keysFrom(firstTick + static_cast<uint32_t>(std::max(delay, 0))),
      m_next(firstTick),
      m_verified(firstTick),
      m_knownNext(firstTick),
      m_confirmedNext(firstTick) {
    if (delay < 0 || delay > MaxInputDelay || window < MinWindow || window > MaxWindow || firstTick > MaxTick - Span)
        RaiseInvalidArgument();
    m_mineEnd = m_keysFrom;
    m_peerAckNext = m_mineEnd;
    m_ring.resize(static_cast<std::size_t>(window) + 1);
    AdvanceKnown();
}

uint32_t RollbackInputs::ClockTicksBefore(uint32_t tick) {
    return tick == 0 ? 0 : static_cast<uint32_t>(ClockTicksBy(static_cast<int64_t>(tick) - 1));
}

// Repeats the newest bits known before the tick: a player mostly holds what they held.
KeyBits RollbackInputs::RemoteBits(uint32_t tick) const {
    if (tick < m_keysFrom) return 0;
    if (const InputEntry* e = m_theirs.Known(tick)) return EntryKeys(e->byte);
    const uint32_t floor = std::max(m_keysFrom, m_knownNext > 0 ? m_knownNext - 1 : 0);
    for (uint32_t t = tick; t-- > floor;)
        if (const InputEntry* e = m_theirs.Known(t)) return EntryKeys(e->byte);
    return 0;
}

TickInputs RollbackInputs::InputsFor(uint32_t tick) const {
    TickInputs in;
    if (tick >= m_keysFrom) {
        in.keys[IndexOf(m_local)] = EntryKeys(m_mine.Known(tick)->byte);
        in.keys[1 - IndexOf(m_local)] = RemoteBits(tick);
    }
    for (const Side side : {Side::Host, Side::Guest})
        for (const PendingCommand& p : m_commands)
            if (p.from == side && p.command.tick == tick) in.commands.push_back({side, p.command.kind});
    return in;
}

void RollbackInputs::Apply(ProgramState& state, uint32_t tick, bool tab, TickSink& sink) const {
    for (int64_t c = ClockTicksBy(static_cast<int64_t>(tick) - 1); c < ClockTicksBy(tick); ++c)
        if (state.timers.tmrTimeLimit.Enabled()) sink.ClockTickRan(tick, state, RunClockTick(state));

    const TickInputs in = InputsFor(tick);
    for (const StampedCommand& c : in.commands) {
        bool closed = false;
        // Play starts the match from whatever screen this machine shows.
        if (c.kind == CommandKind::Play) {
            StartMatch(state);
        } else if (state.match.GameState == GameScreen::StatePlaying) {
            CloseMatch(state);
            closed = true;
        }
        sink.CommandRan(tick, c, state, closed);
    }
    KeyState keys{};
    HoldBits(keys, in.keys[0], Scan::Left, Scan::Right, Scan::Up, Scan::Down);
    HoldBits(keys, in.keys[1], Scan::A, Scan::D, Scan::W, Scan::S);
    keys[Scan::Tab] = tab ? KeyHeld : 0;
    if (state.timers.tmrMove.Enabled()) {
        const uint32_t seed = PlacementSeed(m_seed, tick);
        sink.MoveTickRan(tick, state, keys, seed, RunMoveTick(state, keys, seed));
    }
    sink.TickEnded(tick, state);
}

void RollbackInputs::Step(ProgramState& state, uint32_t tick, bool tab, TickSink& sink) {
    Snapshot& slot = m_ring[tick % m_ring.size()];
    // A slot is taken over only from a tick that ran on final inputs: nothing would restore it again.
    if (slot.kept && slot.tick != tick && slot.tick >= m_verified) RaiseInvalidArgument();
    slot = {true, tick, CaptureShared(state)};
    Apply(state, tick, tab, sink);
    const TickInputs in = InputsFor(tick);
    m_used[tick % Span] = {tick, in.keys[1 - IndexOf(m_local)], static_cast<uint32_t>(in.commands.size())};
}

void RollbackInputs::FollowConfirmed(ProgramState& confirmed, TickSink& sink) {
    m_confirmed = &confirmed;
    m_confirmedSink = &sink;
    m_confirmedNext = m_verified;
}

void RollbackInputs::Settle() {
    m_verified = std::max(m_verified, std::min(m_knownNext, m_next));
    if (m_confirmed)
        for (; m_confirmedNext < m_verified; ++m_confirmedNext)
            Apply(*m_confirmed, m_confirmedNext, false, *m_confirmedSink);
    std::erase_if(m_commands, [&](const PendingCommand& p) { return p.command.tick < m_verified; });
}

uint32_t RollbackInputs::Correct(ProgramState& state, TickSink& sink) {
    uint32_t from = m_next;
    for (uint32_t t = m_verified; t < m_next; ++t) {
        const Used& u = m_used[t % Span];
        const TickInputs in = InputsFor(t);
        if (u.tick != t || u.remote != in.keys[1 - IndexOf(m_local)] || u.commands != in.commands.size()) {
            from = t;
            break;
        }
    }
    uint32_t again = 0;
    if (from < m_next) {
        const Snapshot& slot = m_ring[from % m_ring.size()];
        if (!slot.kept || slot.tick != from) RaiseInvalidArgument();
        RestoreShared(state, slot.state);
        for (uint32_t t = from; t < m_next; ++t) Step(state, t, false, sink);
        again = m_next - from;
        ++m_corrections;
        m_rerun += again;
    }
    Settle();
    return again;
}

void RollbackInputs::Run(ProgramState& state, KeyBits localKeys, bool tab, TickSink& sink) {
    Correct(state, sink);
    if (!MayRun()) RaiseInvalidArgument();
    InputEntry& e = m_mine.At(m_mineEnd);
    e = {true, m_mineEnd, static_cast<uint8_t>(EntryKeys(localKeys) | (m_stampedAtEnd << 4)),
         m_issued - m_stampedAtEnd};
    ++m_mineEnd;
    m_stampedAtEnd = 0;
    Step(state, m_next, tab, sink);
    ++m_next;
    Settle();
}

std::optional<SharedState> RollbackInputs::StateBefore(uint32_t tick, const ProgramState& state) const {
    if (tick == m_next) return CaptureShared(state);
    const Snapshot& slot = m_ring[tick % m_ring.size()];
    if (tick > m_next || !slot.kept || slot.tick != tick) return std::nullopt;
    return slot.state;
}

std::optional<uint32_t> RollbackInputs::SlotTick(std::size_t slot) const {
    if (slot >= m_ring.size() || !m_ring[slot].kept) return std::nullopt;
    return m_ring[slot].tick;
}

std::optional<Command> RollbackInputs::Issue(CommandKind kind) {
    // The guest does not start matches; its button only acts locally.
    if (kind == CommandKind::Play && m_local == Side::Guest) return std::nullopt;
    if (m_stampedAtEnd >= MaxCommandsPerTick) return std::nullopt;
    ++m_issued;
    ++m_stampedAtEnd;
    const Command c{m_issued, kind, m_mineEnd};
    m_commands.push_back({c, m_local});
    m_unconfirmed.push_back(c);
    return c;
}

std::optional<InputRun> RollbackInputs::Outgoing() const {
    const int64_t delay = m_keysFrom;
    const int64_t newest = static_cast<int64_t>(m_mineEnd) - 1;
    if (newest < delay) return std::nullopt;
    // The oldest the other side lacks first: it confirms nothing past it.
    // A peer that never acknowledges gets what is still kept.
    const int64_t first = std::max(
        {std::min<int64_t>(newest - RepeatedTicks, m_peerAckNext), delay, newest + 1 - static_cast<int64_t>(Span)});
    const int64_t last = std::min(newest, first + MaxInputRun - 1);
    InputRun run;
    run.firstTick = static_cast<uint32_t>(first);
    run.ackNext = RemoteAckNext();
    run.commandsBefore = m_mine.Known(run.firstTick)->commandsBefore;
    for (int64_t t = first; t <= last; ++t) run.entries.push_back(m_mine.Known(static_cast<uint32_t>(t))->byte);
    return run;
}

uint32_t RollbackInputs::RemoteAckNext() const {
    uint32_t t = std::max(m_knownNext, m_keysFrom);
    const uint32_t end = t + Span;
    while (t < end && m_theirs.Known(t)) ++t;
    return t;
}

// The other side runs at most `window` ticks past its confirmed ones, which are at most this side's
// known bits: its newest bits lie below NextTick() + 2 delay + window.
uint32_t RollbackInputs::RemoteLimit() const {
    return m_next + 2 * static_cast<uint32_t>(m_delay) + static_cast<uint32_t>(m_window);
}

void RollbackInputs::AdvanceKnown() {
    const uint32_t end = m_knownNext + Span;
    while (m_knownNext < end) {
        if (m_knownNext >= m_keysFrom) {
            const InputEntry* e = m_theirs.Known(m_knownNext);
            if (!e || m_received < e->commandsBefore + EntryStamped(e->byte)) break;
        }
        ++m_knownNext;
    }
}

std::optional<Reject> RollbackInputs::Receive(const InputRun& run) {
    if (!FieldsValid(run)) return Reject::BadField;
    const uint32_t delay = static_cast<uint32_t>(m_delay);
    const uint32_t newest = run.firstTick + static_cast<uint32_t>(run.entries.size()) - 1;
    if (run.firstTick < m_keysFrom || newest >= RemoteLimit()) return Reject::OutOfWindow;
    if (run.ackNext < m_keysFrom || run.ackNext > m_mineEnd) return Reject::OutOfWindow;

    if (const auto conflict = CheckRun(run, m_theirs, m_keysFrom, m_knownNext, m_commands, m_local, m_received))
        return conflict;
    TakeRun(run, m_theirs, m_knownNext);
    m_theirNewest = std::max(m_theirNewest, newest);
    m_peerAckNext = std::max(m_peerAckNext, run.ackNext);
    AdvanceKnown();
    // Bits for tick n come from a side that ran tick n - delay, and it runs at most `window` ticks past
    // the ticks it confirmed, which needed every command stamped for them.
    const uint32_t lead = delay + static_cast<uint32_t>(m_window);
    std::erase_if(m_unconfirmed, [&](const Command& c) { return m_theirNewest >= c.tick + lead; });
    return std::nullopt;
}

std::optional<Reject> RollbackInputs::Receive(const Command& command) {
    if (!FieldsValid(command)) return Reject::BadField;
    if (command.number <= m_received) {
        // A command comes reliably and in copies: any of them may be the first.
        if (command.number + Span <= m_received) return Reject::Replayed;
        return m_taken[command.number % Span] == command ? std::nullopt : std::optional(Reject::Conflict);
    }
    if (command.number != m_received + 1) return Reject::Unexpected;
    if (command.kind == CommandKind::Play && m_local == Side::Host) return Reject::Unexpected;
    // The delay is set once, in the handshake.
    if (command.kind == CommandKind::Delay) return Reject::Unexpected;
    // Every command of the ticks known in full has arrived: a new one belongs to a later tick.
    if (command.tick < std::max(m_knownNext, m_keysFrom) || command.tick >= RemoteLimit()) return Reject::OutOfWindow;
    if (m_commands.size() >= Span) return Reject::OutOfWindow;
    for (const InputEntry& e : m_theirs.Entries())
        if (e.known && e.tick >= m_knownNext && e.Holds(command.number) != (e.tick == command.tick))
            return Reject::Conflict;
    ++m_received;
    m_taken[command.number % Span] = command;
    m_commands.push_back({command, m_local == Side::Host ? Side::Guest : Side::Host});
    AdvanceKnown();
    return std::nullopt;
}

}  // namespace zarvo::net
