// Little-endian encoding of the session's messages and the checks every received packet passes.
#include "wire.h"

#include "core/errors.h"
#include "core/match_timers.h"

#include <optional>

namespace zarvo::net {

namespace {

// Turns session messages into packets and back. A packet is two magic bytes, one type byte and the
// message's fields in a fixed order. EncodePacket checks the fields, then visits the message with
// Encoder, which appends through a Writer. DecodePacket checks size, magic and type, lets ReadBody
// pull the fields through a Reader, and hands the message on only if no read failed, no byte is
// left over and the fields pass the same FieldsValid check. Encoder and ReadBody must therefore
// change together, field for field.
constexpr uint8_t Magic0 = 'Z';
constexpr uint8_t Magic1 = 'V';

// These values are the third byte of a packet. DecodePacket tests only the two ends, Hello and
// Resume, so the values must stay without gaps, and one added after Resume needs that upper bound
// moved.
enum class Type : uint8_t {
    Hello = 1,
    Welcome = 2,
    Refusal = 3,
    InputRun = 4,
    Command = 5,
    StateHash = 6,
    Leave = 7,
    Resume = 8
};

class Writer {
public:
    void U8(uint8_t v) { m_out.push_back(v); }
    void U16(uint16_t v) { Le(v, 2); }
    void U32(uint32_t v) { Le(v, 4); }
    void I32(int32_t v) { Le(static_cast<uint32_t>(v), 4); }
    void U64(uint64_t v) { Le(v, 8); }
    // The length goes out as one byte: 256 characters would be announced as 0 and then be read as
    // the following fields. Printable and CodeValid limit the lengths before anything is encoded.
    void Text(const std::string& s) {
        U8(static_cast<uint8_t>(s.size()));
        m_out.insert(m_out.end(), s.begin(), s.end());
    }
    std::vector<uint8_t> Take() { return std::move(m_out); }

private:
    // Lowest byte first, by shifts, so the byte order of the machine does not matter: 0x1234 in 2
    // bytes goes out as 34 12.
    void Le(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) m_out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> m_out;
};

// Reads fields in order; the first read past the end marks the whole packet truncated.
class Reader {
public:
    // The reader only views the bytes; they must outlive it.
    explicit Reader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    bool Failed() const { return m_failed; }
    bool AtEnd() const { return m_pos == m_bytes.size(); }
    // Makes AtEnd() true, so that a packet left unread on purpose is not refused for trailing
    // bytes.
    void SkipRest() { m_pos = m_bytes.size(); }
    uint8_t U8() { return static_cast<uint8_t>(Le(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Le(4)); }
    int32_t I32() { return static_cast<int32_t>(static_cast<uint32_t>(Le(4))); }
    uint64_t U64() { return Le(8); }
    std::string Text() {
        // If the length byte itself is missing, n is 0, but Has(0) still fails because the failure
        // was already noted.
        const std::size_t n = U8();
        if (!Has(n)) return {};
        std::string s(reinterpret_cast<const char*>(m_bytes.data() + m_pos), n);
        m_pos += n;
        return s;
    }
    std::vector<uint8_t> Bytes(std::size_t n) {
        if (!Has(n)) return {};
        std::vector<uint8_t> v(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos),
                               m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos + n));
        m_pos += n;
        return v;
    }

private:
    bool Has(std::size_t n) {
        // The failure sticks: once a 4-byte read finds 2 bytes left, a later 1-byte read fails
        // too, so no field is taken from the wrong place. m_pos never passes the size, so the
        // subtraction cannot wrap, as m_pos + n could.
        if (m_failed || m_bytes.size() - m_pos < n) {
            m_failed = true;
            return false;
        }
        return true;
    }
    uint64_t Le(int bytes) {
        // The 0 is only a filler. DecodePacket looks at Failed() before it uses anything of the
        // message.
        if (!Has(static_cast<std::size_t>(bytes))) return 0;
        uint64_t v = 0;
        // Each byte is widened to 64 bits before the shift; as an int it could not be shifted by
        // 32 or more.
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint64_t>(m_bytes[m_pos + static_cast<std::size_t>(i)]) << (8 * i);
        m_pos += static_cast<std::size_t>(bytes);
        return v;
    }

    std::span<const uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

// Accepts ASCII from space to tilde. Bytes above 0x7f fail whether char is signed (negative, below
// 0x20) or unsigned (above 0x7e).
bool Printable(const std::string& s, bool mayBeEmpty) {
    if (s.size() > MaxIdentityText || (s.empty() && !mayBeEmpty)) return false;
    for (const char c : s)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

bool IdentityValid(const BuildIdentity& b) {
    return Printable(b.version, false) && Printable(b.compiler, false) && Printable(b.architecture, false) &&
           Printable(b.commit, true);
}

bool SideValid(int32_t side) { return side >= 1 && side <= MaxFieldSide; }

// The invariants the settings loader leaves: a field that opens, Bouncing at most 1, a frag limit that is
// never 0 and a speed limit of at least 1.
bool SettingsValid(const SessionSettings& s) {
    return SideValid(s.dispX) && SideValid(s.dispY) && s.Bouncing <= 1 && s.FragLimit != 0 && s.SpeedLimit >= 1;
}

// Order matters here: the entries must be known not to be empty before size() - 1 is taken.
bool CountsValid(const InputRun& r) {
    if (r.entries.empty() || r.entries.size() > static_cast<std::size_t>(MaxInputRun)) return false;
    // The last tick of the run is firstTick + size - 1. The size is moved to the other side of the
    // comparison because the 32-bit sum could wrap: with 3 entries firstTick may be at most
    // MaxTick - 2.
    if (r.firstTick > MaxTick - (r.entries.size() - 1) || r.ackNext > MaxTick || r.commandsBefore > MaxTick)
        return false;
    // The upper four bits of an entry count the commands stamped for its tick. With commandsBefore
    // 7 and entries 0x10 and 0x25 the total is 7 + 1 + 2 = 10. The sum has 64 bits so that it
    // cannot wrap before the comparison.
    uint64_t commands = r.commandsBefore;
    for (const uint8_t e : r.entries) commands += e >> 4;
    return commands <= MaxTick;
}

// A stamp held longer than this says nothing about the link any more.
constexpr uint16_t MaxEchoAgeMs = 60000;

// Unlike Printable, this refuses spaces and lets an empty text pass.
bool CodeValid(const std::string& code) {
    if (code.size() > MaxCodeText) return false;
    for (const char c : code)
        if (c <= 0x20 || c > 0x7e) return false;
    return true;
}

// The mode was cast straight from a byte, so it may hold a value that no enumerator has.
bool ModeValid(NetMode mode) { return mode == NetMode::Lockstep || mode == NetMode::Rollback; }

bool HashTick(uint32_t tick) { return tick <= MaxTick && IsHashTick(tick); }

// Run on messages about to be sent and on those just read. Numbers and enums arrive here as raw
// values, because ReadBody casts without checking.
struct FieldCheck {
    bool operator()(const Hello& m) const {
        if (!IdentityValid(m.build)) return false;
        // Of a Hello of another protocol only the prefix was read and the code stayed empty. It
        // passes, so that the receiver gets to see the protocol number.
        if (m.protocol != ProtocolVersion) return m.code.empty();
        return SideValid(m.maxFieldX) && SideValid(m.maxFieldY) && CodeValid(m.code) && ModeValid(m.mode);
    }
    bool operator()(const Welcome& m) const {
        if (!IdentityValid(m.build)) return false;
        if (m.protocol != ProtocolVersion) return true;
        if (!SettingsValid(m.settings)) return false;
        // Lockstep has no prediction window and must say 0. Rollback has its own lower bound for
        // the delay. An unknown mode fails in the return below.
        if (m.mode == NetMode::Lockstep) return m.delay >= MinDelay && m.delay <= MaxDelay && m.window == 0;
        return m.mode == NetMode::Rollback && m.delay >= MinInputDelay && m.delay <= MaxDelay &&
               m.window >= MinRollbackWindow && m.window <= MaxRollbackWindow;
    }
    bool operator()(const Refusal& m) const {
        if (m.reason < RefusalReason::Protocol || m.reason > RefusalReason::Mode) return false;
        // Refused for the code, nothing of the host is told.
        if (m.reason == RefusalReason::Code) return m.build == BuildIdentity{} && m.fieldX == 0 && m.fieldY == 0;
        if (!IdentityValid(m.build)) return false;
        // A field size may be 0 here, which SideValid would refuse. For another protocol these
        // fields were never read and are not looked at.
        return m.protocol != ProtocolVersion || (m.fieldX >= 0 && m.fieldX <= MaxFieldSide && m.fieldY >= 0 &&
                                                 m.fieldY <= MaxFieldSide && ModeValid(m.mode));
    }
    bool operator()(const InputRun& m) const { return CountsValid(m) && m.echoAgeMs <= MaxEchoAgeMs; }
    bool operator()(const Command& m) const {
        // Command numbers start at 1: the rollback buffer starts with 0 received and takes only
        // the next number as new.
        if (m.number < 1 || m.number > MaxTick || m.tick > MaxTick) return false;
        if (m.kind == CommandKind::Delay) return m.value >= MinDelay && m.value <= MaxDelay;
        return (m.kind == CommandKind::Play || m.kind == CommandKind::CloseMatch) && m.value == 0;
    }
    bool operator()(const StateHash& m) const { return HashTick(m.tick); }
    bool operator()(const Leave& m) const {
        // Only a desync names a tick, and it must be one at which hashes are taken.
        if (m.reason == LeaveReason::Quit) return m.tick == 0;
        return m.reason == LeaveReason::Desync && HashTick(m.tick);
    }
    bool operator()(const Resume& m) const {
        // The embedded Welcome passes the same check as one sent alone, including the early pass
        // for another protocol, whose tick counts were not read.
        if (!(*this)(m.welcome)) return false;
        if (m.welcome.protocol != ProtocolVersion) return true;
        // Leaves room for the longest input delay after the tick at which the session goes on.
        return m.moveTicks <= MaxTick - MaxDelay && TickCountsAgree(m.moveTicks, m.clockTicks);
    }
};

// Encoder and ReadIdentity rely on this order, and so do builds of other protocol versions, which
// read this much before they stop. Changing it would keep them from recognising a mismatch.
void Identity(Writer& w, uint16_t protocol, const BuildIdentity& b) {
    w.U16(protocol);
    w.Text(b.version);
    w.Text(b.compiler);
    w.Text(b.architecture);
    w.Text(b.commit);
}

BuildIdentity ReadIdentity(Reader& r) {
    BuildIdentity b;
    b.version = r.Text();
    b.compiler = r.Text();
    b.architecture = r.Text();
    b.commit = r.Text();
    return b;
}

// Each overload writes its type byte first, then the fields in the order in which ReadBody takes
// them.
struct Encoder {
    Writer& w;
    void operator()(const Hello& m) {
        w.U8(static_cast<uint8_t>(Type::Hello));
        Identity(w, m.protocol, m.build);
        w.U16(m.maxFieldX);
        w.U16(m.maxFieldY);
        w.Text(m.code);
        w.U8(static_cast<uint8_t>(m.mode));
    }
    void operator()(const Welcome& m) {
        w.U8(static_cast<uint8_t>(Type::Welcome));
        WelcomeBody(m);
    }
    void operator()(const Resume& m) {
        w.U8(static_cast<uint8_t>(Type::Resume));
        WelcomeBody(m.welcome);
        w.U32(m.moveTicks);
        w.U32(m.clockTicks);
        // No length is sent: the reader takes exactly ResumeStateSize bytes.
        for (const uint8_t b : m.state) w.U8(b);
    }
    // Leaves the type byte to the caller, so that a Resume can carry the same body under its own
    // type.
    void WelcomeBody(const Welcome& m) {
        Identity(w, m.protocol, m.build);
        const SessionSettings& s = m.settings;
        for (const int32_t v : {s.dispX, s.dispY, s.Bouncing, s.TimeLimit, s.FragLimit, s.SpeedLimit}) w.I32(v);
        w.U64(m.sessionSeed);
        w.U8(static_cast<uint8_t>(m.mode));
        w.U8(m.delay);
        w.U8(m.window);
    }
    void operator()(const Refusal& m) {
        w.U8(static_cast<uint8_t>(Type::Refusal));
        // The reason stands before the protocol, so it can be read even by a side of another
        // version.
        w.U8(static_cast<uint8_t>(m.reason));
        Identity(w, m.protocol, m.build);
        w.I32(m.fieldX);
        w.I32(m.fieldY);
        w.U8(static_cast<uint8_t>(m.mode));
    }
    void operator()(const InputRun& m) {
        w.U8(static_cast<uint8_t>(Type::InputRun));
        w.U32(m.firstTick);
        w.U32(m.ackNext);
        w.U32(m.commandsBefore);
        w.U8(static_cast<uint8_t>(m.entries.size()));
        for (const uint8_t e : m.entries) w.U8(e);
        w.U32(m.packet);
        w.U32(m.sentMs);
        w.U32(m.echoMs);
        w.U16(m.echoAgeMs);
        w.I32(m.timelineMs);
    }
    void operator()(const Command& m) {
        w.U8(static_cast<uint8_t>(Type::Command));
        w.U32(m.number);
        w.U8(static_cast<uint8_t>(m.kind));
        w.U32(m.tick);
        w.U8(m.value);
    }
    void operator()(const StateHash& m) {
        w.U8(static_cast<uint8_t>(Type::StateHash));
        w.U32(m.tick);
        w.U64(m.hash);
    }
    void operator()(const Leave& m) {
        w.U8(static_cast<uint8_t>(Type::Leave));
        w.U8(static_cast<uint8_t>(m.reason));
        w.U32(m.tick);
    }
};

// After the protocol and the identity, a message of another protocol version is not read further.
template <typename M>
bool ReadStablePrefix(Reader& r, M& m) {
    m.protocol = r.U16();
    m.build = ReadIdentity(r);
    // False also after a failed read. The caller then goes on reading, but those reads fail as
    // well and the packet ends as truncated.
    if (r.Failed() || m.protocol == ProtocolVersion) return false;
    r.SkipRest();
    return true;
}

// True when the Welcome is of another protocol, and the rest of the packet was passed over.
bool ReadWelcome(Reader& r, Welcome& m) {
    if (ReadStablePrefix(r, m)) return true;
    SessionSettings& s = m.settings;
    // The same order as the list in WelcomeBody.
    for (int32_t* v : {&s.dispX, &s.dispY, &s.Bouncing, &s.TimeLimit, &s.FragLimit, &s.SpeedLimit}) *v = r.I32();
    m.sessionSeed = r.U64();
    m.mode = static_cast<NetMode>(r.U8());
    m.delay = r.U8();
    m.window = r.U8();
    return false;
}

// The result may be half filled when the packet was too short; it means nothing until Failed() was
// checked.
std::optional<Message> ReadBody(Type type, Reader& r) {
    switch (type) {
        case Type::Hello: {
            Hello m;
            if (!ReadStablePrefix(r, m)) {
                m.maxFieldX = r.U16();
                m.maxFieldY = r.U16();
                m.code = r.Text();
                m.mode = static_cast<NetMode>(r.U8());
            }
            return m;
        }
        case Type::Welcome: {
            Welcome m;
            ReadWelcome(r, m);
            return m;
        }
        case Type::Resume: {
            Resume m;
            // Of another protocol only what a Welcome keeps is read.
            if (!ReadWelcome(r, m.welcome)) {
                m.moveTicks = r.U32();
                m.clockTicks = r.U32();
                const std::vector<uint8_t> state = r.Bytes(ResumeStateSize);
                // A short packet gives an empty vector, and then the state is left as it was.
                if (state.size() == ResumeStateSize) std::copy(state.begin(), state.end(), m.state.begin());
            }
            return m;
        }
        case Type::Refusal: {
            Refusal m;
            m.reason = static_cast<RefusalReason>(r.U8());
            if (!ReadStablePrefix(r, m)) {
                m.fieldX = r.I32();
                m.fieldY = r.I32();
                m.mode = static_cast<NetMode>(r.U8());
            }
            return m;
        }
        case Type::InputRun: {
            InputRun m;
            m.firstTick = r.U32();
            m.ackNext = r.U32();
            m.commandsBefore = r.U32();
            // The count byte is read first, then that many entries. A count of 0 gets through here
            // and is refused by CountsValid.
            m.entries = r.Bytes(r.U8());
            m.packet = r.U32();
            m.sentMs = r.U32();
            m.echoMs = r.U32();
            m.echoAgeMs = r.U16();
            m.timelineMs = r.I32();
            return m;
        }
        case Type::Command: {
            Command m;
            m.number = r.U32();
            m.kind = static_cast<CommandKind>(r.U8());
            m.tick = r.U32();
            m.value = r.U8();
            return m;
        }
        case Type::StateHash: {
            StateHash m;
            m.tick = r.U32();
            m.hash = r.U64();
            return m;
        }
        case Type::Leave: {
            Leave m;
            m.reason = static_cast<LeaveReason>(r.U8());
            m.tick = r.U32();
            return m;
        }
    }
    return std::nullopt;
}

Decoded Refused(Reject reason) {
    Decoded d;
    d.reason = reason;
    return d;
}

}  // namespace

// Tells whether SharedTimeline could have run exactly these two counts. With movement every 30 ms
// and the clock every 1000 ms, one clock tick goes with 1 to 34 movement ticks: the 34th is due at
// 990 ms, a 35th at 1020 ms, after the second clock tick. 34 movement ticks also go with two clock
// ticks, since the next movement comes only after 1000 ms.
bool TickCountsAgree(uint32_t moves, uint32_t clocks) {
    // Widened before the subtraction, so that a count of 0 gives -1 and does not wrap.
    const int64_t lastMove = MoveIntervalMs * (static_cast<int64_t>(moves) - 1);
    const int64_t lastClock = ClockIntervalMs * (static_cast<int64_t>(clocks) - 1);
    // A clock tick runs after the movement ticks due before it (and one due at the same moment), and
    // before the later ones.
    if (clocks > 0 && lastClock >= MoveIntervalMs * static_cast<int64_t>(moves)) return false;
    // The last movement tick may not be due after the next clock tick, which has not run yet.
    // Equal is allowed, because the movement tick goes first.
    return moves == 0 || lastMove <= ClockIntervalMs * static_cast<int64_t>(clocks);
}

Channel ChannelOf(const Message& message) {
    return std::holds_alternative<InputRun>(message) ? Channel::Inputs : Channel::Reliable;
}

// Commands and the handshake messages may also come on the unreliable channel, as copies.
// Refusals, hashes and leaves are taken only on the reliable one, and input runs only on theirs.
bool MayComeOn(const Message& message, Channel channel) {
    if (channel == ChannelOf(message)) return true;
    return channel == Channel::Inputs &&
           (std::holds_alternative<Command>(message) || std::holds_alternative<Hello>(message) ||
            std::holds_alternative<Welcome>(message) || std::holds_alternative<Resume>(message));
}

std::string_view RejectName(Reject reason) {
    switch (reason) {
        case Reject::Truncated: return "truncated";
        case Reject::Oversized: return "oversized";
        case Reject::BadMagic: return "not a zarvo packet";
        case Reject::UnknownType: return "unknown message";
        case Reject::TrailingBytes: return "trailing bytes";
        case Reject::BadField: return "field out of range";
        case Reject::WrongChannel: return "wrong channel";
        case Reject::Unexpected: return "unexpected message";
        case Reject::Replayed: return "replayed";
        case Reject::OutOfWindow: return "tick out of window";
        case Reject::Conflict: return "conflicting inputs";
    }
    return "unknown reason";
}

uint64_t RejectCounts::Total() const {
    uint64_t total = 0;
    for (const uint64_t c : m_counts) total += c;
    return total;
}

bool FieldsValid(const Message& message) { return std::visit(FieldCheck{}, message); }

std::vector<uint8_t> EncodePacket(const Message& message) {
    // An invalid message is the caller's error and raises here; the other side would refuse the
    // packet by the same check.
    if (!FieldsValid(message)) RaiseInvalidArgument();
    Writer w;
    w.U8(Magic0);
    w.U8(Magic1);
    std::visit(Encoder{w}, message);
    std::vector<uint8_t> out = w.Take();
    if (out.size() > MaxPacketSize) RaiseInvalidArgument();
    return out;
}

Decoded DecodePacket(std::span<const uint8_t> bytes) {
    if (bytes.size() > MaxPacketSize) return Refused(Reject::Oversized);
    // Too short for magic and type. A wrong first byte is already reported as bad magic; an empty
    // packet, or one that starts with Z, counts as truncated.
    if (bytes.size() < 3)
        return Refused(bytes.size() >= 1 && bytes[0] != Magic0 ? Reject::BadMagic : Reject::Truncated);
    if (bytes[0] != Magic0 || bytes[1] != Magic1) return Refused(Reject::BadMagic);
    const uint8_t type = bytes[2];
    // Checked before the cast, so that ReadBody only sees types it has a case for.
    if (type < static_cast<uint8_t>(Type::Hello) || type > static_cast<uint8_t>(Type::Resume))
        return Refused(Reject::UnknownType);
    Reader r(bytes.subspan(3));
    std::optional<Message> message = ReadBody(static_cast<Type>(type), r);
    // Must come before the other two checks: a failed read can leave bytes over and fields at 0,
    // which would be reported as trailing bytes or a bad field.
    if (r.Failed() || !message) return Refused(Reject::Truncated);
    if (!r.AtEnd()) return Refused(Reject::TrailingBytes);
    if (!FieldsValid(*message)) return Refused(Reject::BadField);
    Decoded d;
    d.message = std::move(*message);
    d.ok = true;
    return d;
}

}  // namespace zarvo::net
