// A kept match as bytes: the build that played it, the shared state it started from, each step of its
// life-cycle in order, and the state it ended in. Files come from strangers: every read is bounded and
// checked, and any bytes give a replay or one reason.
#pragma once

#include "core/match_recorder.h"
#include "core/shared_state.h"
#include "net/wire.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zarvo::replay {

inline constexpr uint16_t FormatVersion = 1;
// About 17 hours of play; what is larger is refused unread, and a longer match is not kept.
inline constexpr std::size_t MaxFileBytes = std::size_t{4} << 20;
// Settings beyond these make a tick loop for minutes; a stranger's file must not hang the reader.
inline constexpr int32_t MaxSpeedLimit = 10000;
inline constexpr int32_t LowestBouncing = -10;

enum class StepKind : uint8_t { Move = 0, Clock = 1, Play = 2, Close = 3, State = 4 };

// A move's key byte: player 1's four directions in the low bits, player 2's in the high ones.
namespace KeyBit {
inline constexpr uint8_t Left1 = 0x01, Right1 = 0x02, Up1 = 0x04, Down1 = 0x08;
inline constexpr uint8_t Left2 = 0x10, Right2 = 0x20, Up2 = 0x40, Down2 = 0x80;
}  // namespace KeyBit

struct Step {
    StepKind kind = StepKind::Move;
    uint8_t keys = 0;
    bool escape = false;
    // Kept only for a tick that placed the balls: no other tick reads its seed.
    std::optional<uint32_t> seed;
    // A State step: the shared state as it stood after this point, changed by something outside the rules.
    SharedState image;
};

uint8_t KeyBitsOf(const KeyState& keys);
// The tick's keys as the keyboard step reads them; Tab is never held (the overlay is not kept).
KeyState KeysOf(const Step& step);

void AppendStep(std::vector<uint8_t>& steps, const Step& step);
// The step at `at`, which it moves past; false when the bytes there are no whole step.
bool ReadStep(std::span<const uint8_t> steps, std::size_t& at, Step& out);

struct Replay {
    net::BuildIdentity build;
    uint16_t protocol = net::ProtocolVersion;
    bool network = false;
    MatchEnd end = MatchEnd::Points;
    SharedState start;
    uint32_t moveTicks = 0;
    std::vector<uint8_t> steps;
    SharedState final;
};

std::vector<uint8_t> EncodeReplay(const Replay& replay);

struct ReplayRead {
    std::optional<Replay> replay;
    std::string reason;  // why not, when there is no replay
};

// The file's structure, its checksum, its protocol and build, its steps and its settings; not its run.
ReplayRead DecodeReplay(std::span<const uint8_t> bytes, const net::BuildIdentity& ours);
// All of DecodeReplay, then the match run on a state of its own must end in the state it recorded.
ReplayRead CheckReplay(std::span<const uint8_t> bytes, const net::BuildIdentity& ours);
// CheckReplay on a file, read only up to MaxFileBytes.
ReplayRead ReadReplayFile(const std::filesystem::path& file, const net::BuildIdentity& ours);

// "zarvo: replay FILE: REASON"
std::string RefusalLine(const std::filesystem::path& file, const std::string& reason);

// "Player 1 won by points", as the menu and the headless driver name a kept result.
std::string DescribeEnd(MatchEnd end);

// The steps of a replay run one at a time on a program state, through the match's own life-cycle.
class ReplayRun {
public:
    explicit ReplayRun(const Replay& replay) : m_replay(replay) {}

    // Puts the start state back.
    void Begin(ProgramState& state) const;

    struct Ran {
        StepKind kind = StepKind::Move;
        TickResult result;
        bool closed = false;  // the step closed the match
    };
    // Runs the next step; none when the steps are over (or, in a replay that was not decoded, malformed).
    std::optional<Ran> Next(ProgramState& state);
    bool AtEnd() const { return m_at >= m_replay.steps.size(); }
    uint32_t MoveTicksRun() const { return m_moveTicks; }

private:
    const Replay& m_replay;
    std::size_t m_at = 0;
    uint32_t m_moveTicks = 0;
};

// Begin, then every step.
void RunWhole(const Replay& replay, ProgramState& state);

}  // namespace zarvo::replay
