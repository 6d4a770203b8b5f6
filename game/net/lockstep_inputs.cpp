// The lockstep input buffer: local history, the other side's bits and commands, and the run gate.
#include "lockstep_inputs.h"

#include "core/errors.h"

#include <algorithm>

namespace zarvo::net {

namespace {
constexpr size_t Index(Side side) { return side == Side::Host ? 0 : 1; }
constexpr uint8_t Keys(uint8_t entry) { return entry & Key::All; }
constexpr uint8_t Stamped(uint8_t entry) { return entry >> 4; }
}  // namespace

LockstepInputs::LockstepInputs(Side local, int32_t delay, uint32_t firstTick)
    : m_local(local), m_firstDelay(delay), m_delay(delay), m_widestDelay(delay), m_next(firstTick) {
    if (delay < MinDelay || delay > MaxDelay || firstTick > MaxTick - MaxDelay) RaiseInvalidArgument();
    m_keysFrom = firstTick + static_cast<uint32_t>(delay);
    m_mineEnd = m_keysFrom;
    m_peerAckNext = m_mineEnd;
}

const LockstepInputs::Entry* LockstepInputs::Known(const std::array<Entry, Window>& ring, uint32_t tick) const {
    const Entry& e = ring[Slot(tick)];
    return e.known && e.tick == tick ? &e : nullptr;
}

void LockstepInputs::SetDelay(int32_t delay) {
    if (delay < MinDelay || delay > MaxDelay) RaiseInvalidArgument();
    m_delay = delay;
    m_widestDelay = std::max(m_widestDelay, delay);
}

bool LockstepInputs::MayRun() const {
    if (m_next < m_keysFrom) return true;
    const Entry* e = Known(m_theirs, m_next);
    return e && m_received >= e->commandsBefore + Stamped(e->byte);
}

TickInputs LockstepInputs::Inputs() const {
    if (!MayRun()) RaiseInvalidArgument();
    TickInputs in;
    if (m_next >= m_keysFrom) {
        in.keys[Index(m_local)] = Keys(Known(m_mine, m_next)->byte);
        in.keys[1 - Index(m_local)] = Keys(Known(m_theirs, m_next)->byte);
    }
    for (const Side side : {Side::Host, Side::Guest})
        for (const Pending& p : m_commands)
            if (p.from == side && p.command.tick == m_next)
                in.commands.push_back({side, p.command.kind, p.command.value});
    return in;
}

void LockstepInputs::Advance(KeyBits localKeys) {
    if (!MayRun()) RaiseInvalidArgument();
    const uint32_t target = m_next + static_cast<uint32_t>(m_delay);
    const auto record = [&](uint8_t keys) {
        Entry& e = m_mine[Slot(m_mineEnd)];
        e = {true, m_mineEnd, static_cast<uint8_t>(keys | (m_stampedAtEnd << 4)), m_issued - m_stampedAtEnd};
        ++m_mineEnd;
        m_stampedAtEnd = 0;
    };
    // A rise: the ticks it opens repeat the last keys given (none before the first delay).
    while (m_mineEnd < target) {
        const Entry* last = Known(m_mine, m_mineEnd - 1);
        record(last ? Keys(last->byte) : 0);
    }
    // A fall: these keys would land on a tick that already has its bits.
    if (m_mineEnd == target) record(Keys(localKeys));
    std::erase_if(m_commands, [&](const Pending& p) { return p.command.tick == m_next; });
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
    run.commandsBefore = Known(m_mine, run.firstTick)->commandsBefore;
    for (int64_t t = first; t <= newest; ++t) run.entries.push_back(Known(m_mine, static_cast<uint32_t>(t))->byte);
    return run;
}

uint32_t LockstepInputs::RemoteAckNext() const {
    uint32_t t = std::max(m_next, m_keysFrom);
    while (t < m_next + Window && Known(m_theirs, t)) ++t;
    return t;
}

// A pending command of the other side belongs to `tick` exactly when its number falls in the tick's range.
bool LockstepInputs::ConsistentWithCommands(uint32_t tick, uint32_t commandsBefore, uint8_t count) const {
    for (const Pending& p : m_commands) {
        if (p.from == m_local) continue;
        const bool inRange = p.command.number > commandsBefore && p.command.number <= commandsBefore + count;
        if (inRange != (p.command.tick == tick)) return false;
    }
    return true;
}

bool LockstepInputs::EntryCommandsFor(uint32_t number, uint32_t& tick) const {
    for (const Entry& e : m_theirs) {
        if (!e.known || e.tick < m_next) continue;
        if (number > e.commandsBefore && number <= e.commandsBefore + Stamped(e.byte)) {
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

    const uint32_t ranRemote =
        m_received - static_cast<uint32_t>(std::count_if(m_commands.begin(), m_commands.end(),
                                                         [&](const Pending& p) { return p.from != m_local; }));
    uint32_t before = run.commandsBefore;
    for (std::size_t i = 0; i < run.entries.size(); ++i) {
        const uint32_t t = run.firstTick + static_cast<uint32_t>(i);
        const uint8_t byte = run.entries[i];
        if (const Entry* e = Known(m_theirs, t)) {
            if (e->byte != byte || e->commandsBefore != before) return Reject::Conflict;
        } else if (t >= m_next) {
            const Entry* prev = Known(m_theirs, t - 1);
            const Entry* next = Known(m_theirs, t + 1);
            if (t == delay && before != 0) return Reject::Conflict;
            if (prev && prev->commandsBefore + Stamped(prev->byte) != before) return Reject::Conflict;
            if (next && before + Stamped(byte) != next->commandsBefore) return Reject::Conflict;
            if (before < ranRemote || !ConsistentWithCommands(t, before, Stamped(byte))) return Reject::Conflict;
        }
        before += Stamped(byte);
    }

    before = run.commandsBefore;
    for (std::size_t i = 0; i < run.entries.size(); ++i) {
        const uint32_t t = run.firstTick + static_cast<uint32_t>(i);
        if (t >= m_next && !Known(m_theirs, t)) m_theirs[Slot(t)] = {true, t, run.entries[i], before};
        before += Stamped(run.entries[i]);
    }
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
    if (const Entry* e = Known(m_theirs, command.tick);
        e && !(command.number > e->commandsBefore && command.number <= e->commandsBefore + Stamped(e->byte)))
        return Reject::Conflict;
    ++m_received;
    m_taken[command.number % Window] = command;
    // The other side may run past the change before this one does: its bits come by the new delay.
    if (command.kind == CommandKind::Delay) m_widestDelay = std::max<int32_t>(m_widestDelay, command.value);
    m_commands.push_back({command, m_local == Side::Host ? Side::Guest : Side::Host});
    return std::nullopt;
}

}  // namespace zarvo::net
