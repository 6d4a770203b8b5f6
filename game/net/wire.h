// The session's packets: what each message holds, its little-endian encoding, and the one decoder that
// checks every size and field before anything of a packet is believed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zarvo::net {

inline constexpr uint16_t ProtocolVersion = 4;
// No message comes near this; anything longer is refused before it is read.
inline constexpr std::size_t MaxPacketSize = 512;
inline constexpr std::size_t MaxIdentityText = 48;
// Entries of one input packet: the newest tick, the 16 before it, and room for the ticks the other side
// has not acknowledged, which never span more than twice the longest delay.
inline constexpr int32_t RepeatedTicks = 16;
inline constexpr int32_t MaxInputRun = 32;
inline constexpr int32_t MinDelay = 1;
inline constexpr int32_t MaxDelay = 10;
// A rollback session's own keys may act at once; its window of ticks run on predicted keys.
inline constexpr int32_t MinInputDelay = 0;
inline constexpr int32_t MinRollbackWindow = 4;
inline constexpr int32_t MaxRollbackWindow = 30;
inline constexpr int32_t MaxFieldSide = 16384;
// A guest takes no larger field than this from any host, whatever its renderer could hold.
inline constexpr int32_t MaxGuestFieldSide = 4096;
inline constexpr std::size_t MaxCodeText = 32;
// Ticks are counted from the session's start; beyond this a packet's tick is refused as out of range.
inline constexpr uint32_t MaxTick = 0x7fffffffu;
// Both sides hash the shared state each time this many movement ticks have run.
inline constexpr uint32_t HashInterval = 30;
// The hash of the shared state goes out once every HashInterval movement ticks run.
inline constexpr bool IsHashTick(uint32_t ticksRun) { return ticksRun > 0 && ticksRun % HashInterval == 0; }

// How a session runs its ticks: each only once both players' keys are known, or at once on the other's
// predicted keys, run again when they prove wrong. Both machines must play the same.
enum class NetMode : uint8_t { Lockstep = 0, Rollback = 1 };

// One player's movement keys in one tick.
using KeyBits = uint8_t;
namespace Key {
inline constexpr KeyBits Left = 1;
inline constexpr KeyBits Right = 2;
inline constexpr KeyBits Up = 4;
inline constexpr KeyBits Down = 8;
inline constexpr KeyBits All = 15;
}  // namespace Key

// Version, compiler, architecture and commit of a build; the commit is empty where it is not known.
struct BuildIdentity {
    std::string version;
    std::string compiler;
    std::string architecture;
    std::string commit;
    bool operator==(const BuildIdentity&) const = default;
};

// The host's field size and match settings, which hold on both machines for the whole session.
struct SessionSettings {
    int32_t dispX = 0;
    int32_t dispY = 0;
    int32_t Bouncing = 0;
    int32_t TimeLimit = 0;
    int32_t FragLimit = 0;
    int32_t SpeedLimit = 0;
    bool operator==(const SessionSettings&) const = default;
};

// Guest to host, first thing after connecting. The protocol version and the identity keep their place in
// every version, so that a build of another protocol can still be told what it is refused for; of a
// handshake message of another version only those two are read, and its other fields stay at zero.
struct Hello {
    uint16_t protocol = ProtocolVersion;
    BuildIdentity build;
    // The largest field the guest's renderer can hold.
    uint16_t maxFieldX = 0;
    uint16_t maxFieldY = 0;
    // The session code the guest was started with, empty for none.
    std::string code;
    NetMode mode = NetMode::Rollback;
    bool operator==(const Hello&) const = default;
};

// Host to guest: accepted, with everything the guest needs to run the same match.
struct Welcome {
    uint16_t protocol = ProtocolVersion;
    BuildIdentity build;
    SessionSettings settings;
    uint64_t sessionSeed = 0;
    NetMode mode = NetMode::Lockstep;
    // Lockstep: the first input delay, MinDelay..MaxDelay. Rollback: the input delay both sides use,
    // MinInputDelay..MaxDelay, and the window, MinRollbackWindow..MaxRollbackWindow (0 in lockstep).
    uint8_t delay = MinDelay;
    uint8_t window = 0;
    bool operator==(const Welcome&) const = default;
};

enum class RefusalReason : uint8_t { Protocol = 1, Build = 2, FieldTooLarge = 3, Busy = 4, Code = 5, Mode = 6 };

// Either side: the handshake failed, and why; the refusing side's own identity and field come along so
// that the other can print a precise line. A host with a session code sends an empty identity to a guest
// that has not presented it.
struct Refusal {
    RefusalReason reason = RefusalReason::Protocol;
    uint16_t protocol = ProtocolVersion;
    BuildIdentity build;
    int32_t fieldX = 0;
    int32_t fieldY = 0;
    // The refusing side's mode.
    NetMode mode = NetMode::Rollback;
    bool operator==(const Refusal&) const = default;
};

// One player's key bits for the ticks firstTick .. firstTick + entries - 1. Each entry holds the keys in
// its low four bits and, in its high four, how many commands the sender stamped for that tick;
// commandsBefore counts the sender's commands stamped for earlier ticks.
struct InputRun {
    uint32_t firstTick = 0;
    // The first of the receiver's ticks that the sender has not got yet: everything before it arrived.
    uint32_t ackNext = 0;
    uint32_t commandsBefore = 0;
    std::vector<uint8_t> entries;
    // For the measure of the link: the sender's count of input packets, its clock when it sent this one,
    // the latest such stamp it had from the receiver and how long it had held it, and how far its timeline
    // had gone (its clock minus the timeline's start).
    uint32_t packet = 0;
    uint32_t sentMs = 0;
    uint32_t echoMs = 0;
    uint16_t echoAgeMs = 0;
    int32_t timelineMs = 0;
    bool operator==(const InputRun&) const = default;
};

enum class CommandKind : uint8_t { Play = 1, CloseMatch = 2, Delay = 3 };

// A command both sides carry out at the start of `tick`; `number` counts the sender's commands from 1.
// Delay (the host's only) sets the input delay to `value` from that tick on; other kinds carry 0.
struct Command {
    uint32_t number = 1;
    CommandKind kind = CommandKind::Play;
    uint32_t tick = 0;
    uint8_t value = 0;
    bool operator==(const Command&) const = default;
};

// The hash of the shared state once `tick` movement ticks have run (a multiple of the hash interval).
struct StateHash {
    uint32_t tick = 0;
    uint64_t hash = 0;
    bool operator==(const StateHash&) const = default;
};

enum class LeaveReason : uint8_t { Quit = 1, Desync = 2 };

// The sender ends the session; `tick` is the desync's tick, 0 for a plain quit.
struct Leave {
    LeaveReason reason = LeaveReason::Quit;
    uint32_t tick = 0;
    bool operator==(const Leave&) const = default;
};

// The size of the shared state's image a Resume carries.
inline constexpr std::size_t ResumeStateSize = 118;

// Host to a guest that comes back after a drop: what a Welcome says, and where the match stands. The
// ticks go on from `moveTicks` movement and `clockTicks` clock ticks run, with `state` as the host had it
// then; the delay is the one in use.
struct Resume {
    Welcome welcome;
    uint32_t moveTicks = 0;
    uint32_t clockTicks = 0;
    std::array<uint8_t, ResumeStateSize> state{};
    bool operator==(const Resume&) const = default;
};

// Whether `clocks` clock ticks can have run by the time `moves` movement ticks have, in the shared order.
bool TickCountsAgree(uint32_t moves, uint32_t clocks);

using Message = std::variant<Hello, Welcome, Refusal, InputRun, Command, StateHash, Leave, Resume>;

enum class Channel : uint8_t { Reliable = 0, Inputs = 1 };
inline constexpr std::size_t ChannelCount = 2;

// Inputs travel unreliable and sequenced; everything else on the reliable channel.
Channel ChannelOf(const Message& message);
// Whether a message may come on `channel`: its own, or the inputs channel for the copies of what the other
// side waits for (a command until it has run its tick, a Hello or Welcome until the session has begun), so
// that one lost reliable packet does not hold it for the link's resend time.
bool MayComeOn(const Message& message, Channel channel);

// Why a packet was not believed.
enum class Reject : uint8_t {
    Truncated,  // ends inside a field
    Oversized,  // longer than any message may be
    BadMagic,   // not one of ours
    UnknownType,
    TrailingBytes,
    BadField,  // a field outside its range: a count, a key bit, a setting, a text
    WrongChannel,
    Unexpected,   // not a message this side takes now, or from that side
    Replayed,     // already seen, or older than what was seen
    OutOfWindow,  // a tick too far from the current one
    Conflict,     // contradicts what the same side said before
};
inline constexpr std::size_t RejectKinds = 11;
std::string_view RejectName(Reject reason);

// Rejected packets by reason, for the log and the tests.
class RejectCounts {
public:
    void Add(Reject reason) { ++m_counts[static_cast<std::size_t>(reason)]; }
    uint64_t Count(Reject reason) const { return m_counts[static_cast<std::size_t>(reason)]; }
    uint64_t Total() const;

private:
    std::array<uint64_t, RejectKinds> m_counts{};
};

struct Decoded {
    // Valid only when ok.
    Message message;
    bool ok = false;
    Reject reason = Reject::Truncated;
};

// The only way from bytes to a message: every size bounded, every field checked, nothing trailing.
Decoded DecodePacket(std::span<const uint8_t> bytes);

// Raises InvalidArgument for a message the decoder would refuse: the encoder never sends one.
std::vector<uint8_t> EncodePacket(const Message& message);

// Every field within its range; the decoder and the encoder share these rules.
bool FieldsValid(const Message& message);

}  // namespace zarvo::net
