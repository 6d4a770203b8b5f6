// The lockstep input buffer: local history, the other side's bits and commands, and the run gate.
#include "lockstep_inputs.h"

#include "core/errors.h"

#include <algorithm>

namespace zarvo::net {

LockstepInputs::LockstepInputs(Side local, int32_t delay, uint32_t firstTick)
    : m_local(local), m_firstDelay(delay), m_delay(delay), m_widestDelay(delay), m_next(firstTick) {
    if (delay < MinDelay || delay > MaxDelay || firstTick > MaxTick - MaxDelay) RaiseInvalidArgument();
    m_keysFrom = firstTick + static_cast<uint32_t>(delay);
    m_mineEnd = m_keysFrom;
    m_peerAckNext = m_mineEnd;
}

void LockstepInputs::SetDelay(int32_t delay) {
    if (delay < MinDelay || delay > MaxDelay) RaiseInvalidArgument();
    m_delay = delay;
    m_widestDelay = std::max(m_widestDelay, delay);
}

bool LockstepInputs::MayRun() const {
    if (m_next < m_keysFrom) return true;
    const InputEntry* e = m_theirs.Known(m_next);
    return e && m_received >= e->commandsBefore + EntryStamped(e->byte);
}

TickInputs LockstepInputs::Inputs() const {
    if (!MayRun()) RaiseInvalidArgument();
    TickInputs in;
    if (m_next >= m_keysFrom) {
        in.keys[IndexOf(m_local)] = EntryKeys(m_mine.Known(m_next)->byte);
        in.keys[1 - IndexOf(m_local)] = EntryKeys(m_theirs.Known(m_next)->byte);
    }
    for (const Side side : {Side::Host, Side::Guest})
        for (const PendingCommand& p : m_commands)
            if (p.from == side && p.command.tick == m_next)
                in.commands.push_back({side, p.command.kind, p.command.value});
    return in;
}

void LockstepInputs::Advance(KeyBits localKeys) {
    if (!MayRun()) RaiseInvalidArgument();
    const uint32_t target = m_next + static_cast<uint32_t>(m_delay);
    const auto record = [&](uint8_t keys) {
        InputEntry& e = m_mine.At(m_mineEnd);
        e = {true, m_mineEnd, static_cast<uint8_t>(keys | (m_stampedAtEnd << 4)), m_issued - m_stampedAtEnd};
        ++m_mineEnd;
        m_stampedAtEnd = 0;
    };
    // A rise: the ticks it opens repeat the last keys given (none before the first delay).
    while (m_mineEnd < target) {
        const InputEntry* last = m_mine.Known(m_mineEnd - 1);
        record(last ? EntryKeys(last->byte) : 0);
    }
    // A fall: these keys would land on a tick that already has its bits.
    if (m_mineEnd == target) record(EntryKeys(localKeys));
    std::erase_if(m_commands, [&](const PendingCommand& p) { return p.command.tick == m_next; });
    ++m_next;
}

std::optional<Command> LockstepInputs::Issue(CommandKind kind, uint8_t value) {
    // The guest does not start matches (its button only acts locally) nor set the delay.
    if (kind != CommandKind::CloseMatch && m_local == Side::Guest) return std::nullopt;
    if ((kind == CommandKind::Delay) != (value != 0) || value > MaxDelay) RaiseInvalidArgument();
    if (m_stampedAtEnd >= MaxCommandsPerTick) return std::nullopt;
    ++m_issued;
    ++m_stampedAtEnd;
    const Command c{m_issued, kind, m_mineEnd, value};
    if (kind == CommandKind::Delay) m_widestDelay = std::max<int32_t>(m_widestDelay, value);
    m_commands.push_back({c, m_local});
    m_unconfirmed.push_back(c);
    return c;
}

std::optional<InputRun> LockstepInputs::Outgoing() const {
    const int64_t delay = m_keysFrom;
    const int64_t newest = static_cast<int64_t>(m_mineEnd) - 1;
    if (newest < delay) return std::nullopt;
    int64_t first = std::min<int64_t>(newest - RepeatedTicks, m_peerAckNext);
    first = std::max({first, delay, newest + 1 - MaxInputRun});
    InputRun run;
    run.firstTick = static_cast<uint32_t>(first);
    run.ackNext = RemoteAckNext();
    run.commandsBefore = m_mine.Known(run.firstTick)->commandsBefore;
    for (int64_t t = first; t <= newest; ++t) run.entries.push_back(m_mine.Known(static_cast<uint32_t>(t))->byte);
    return run;
}

uint32_t LockstepInputs::RemoteAckNext() const {
    uint32_t t = std::max(m_next, m_keysFrom);
    while (t < m_next + Window && m_theirs.Known(t)) ++t;
    return t;
}

bool LockstepInputs::EntryCommandsFor(uint32_t number, uint32_t& tick) const {
    for (const InputEntry& e : m_theirs.Entries()) {
        if (!e.known || e.tick < m_next) continue;
        if (e.Holds(number)) {
            tick = e.tick;
            return true;
        }
    }
    return false;
}

std::optional<Reject> LockstepInputs::Receive(const InputRun& run) {
    if (!FieldsValid(run)) return Reject::BadField;
    const uint32_t delay = m_keysFrom;
    const uint32_t newest = run.firstTick + static_cast<uint32_t>(run.entries.size()) - 1;
    if (newest < m_theirNewest) return Reject::Replayed;
    // Ticks before the first delay have no keys by rule; the other side runs at most a delay's ticks
    // ahead, so its newest bits lie below NextTick() + twice the longest delay.
    const uint32_t widest = static_cast<uint32_t>(m_widestDelay);
    if (run.firstTick < delay || newest >= m_next + 2 * widest) return Reject::OutOfWindow;
    if (run.ackNext < delay || run.ackNext > m_mineEnd) return Reject::OutOfWindow;

    if (const auto conflict = CheckRun(run, m_theirs, delay, m_next, m_commands, m_local, m_received)) return conflict;
    TakeRun(run, m_theirs, m_next);
    m_theirNewest = std::max(m_theirNewest, newest);
    m_peerAckNext = std::max(m_peerAckNext, run.ackNext);
    // Bits for tick n + delay come from a side that has run tick n, whatever delay held then.
    std::erase_if(m_unconfirmed, [&](const Command& c) { return m_theirNewest >= c.tick + widest; });
    return std::nullopt;
}

std::optional<Reject> LockstepInputs::Receive(const Command& command) {
    if (!FieldsValid(command)) return Reject::BadField;
    if (command.number <= m_received) {
        // A command comes reliably and in copies: any of them may be the first.
        if (command.number + Window <= m_received) return Reject::Replayed;
        return m_taken[command.number % Window] == command ? std::nullopt : std::optional(Reject::Conflict);
    }
    if (command.number != m_received + 1) return Reject::Unexpected;
    if (command.kind != CommandKind::CloseMatch && m_local == Side::Host) return Reject::Unexpected;
    // The other side stamps at most a delay's ticks past its own next tick, itself at most a delay ahead.
    const uint32_t delay = m_keysFrom;
    if (command.tick < std::max(m_next, delay) || command.tick > m_next + 2 * static_cast<uint32_t>(m_widestDelay))
        return Reject::OutOfWindow;
    if (m_commands.size() >= Window) return Reject::OutOfWindow;
    uint32_t tick = 0;
    if (EntryCommandsFor(command.number, tick) && tick != command.tick) return Reject::Conflict;
    if (const InputEntry* e = m_theirs.Known(command.tick); e && !e->Holds(command.number)) return Reject::Conflict;
    ++m_received;
    m_taken[command.number % Window] = command;
    // The other side may run past the change before this one does: its bits come by the new delay.
    if (command.kind == CommandKind::Delay) m_widestDelay = std::max<int32_t>(m_widestDelay, command.value);
    m_commands.push_back({command, m_local == Side::Host ? Side::Guest : Side::Host});
    return std::nullopt;
}

}  // namespace zarvo::net
