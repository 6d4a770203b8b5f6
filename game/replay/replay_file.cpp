// The replay file: writing, and reading any bytes with a bound on every length.
#include "replay_file.h"

#include "net/build_identity.h"

#include <utility>
#include <array>
#include <fstream>

namespace zarvo::replay {

namespace {

// The opening bytes of an encoded replay. DecodeReplay compares them before it reads any number
// and starts its Cursor behind them, so a Cursor position there is Magic.size() short of the
// position in the file.
constexpr std::array<uint8_t, 8> Magic = {'Z', 'A', 'R', 'V', 'O', 'R', 'E', 'P'};

// A step opens with a tag byte: the kind in the low three bits, and above it two flags that only a
// Move may carry. The top three bits stay zero, and ReadStep refuses a tag that sets one.
constexpr uint8_t KindMask = 0x07;
constexpr uint8_t EscapeFlag = 0x08;
constexpr uint8_t SeedFlag = 0x10;

// Entry i is what byte i leaves in the CRC register after eight shifts with the reflected
// polynomial, so Crc32 needs one lookup per byte.
constexpr std::array<uint32_t, 256> CrcTable = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}();

// The common CRC-32, as in zip: the register starts as all ones, so that leading zero bytes count
// too, and is inverted at the end. Empty input gives 0.
uint32_t Crc32(std::span<const uint8_t> bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (const uint8_t b : bytes) c = CrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Lowest byte first; bits above the width are dropped without notice. 0x1234 in 2 bytes becomes 34
// 12. The width may not exceed 8, or the shift would be undefined.
void PutLe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads forward through bytes it does not own. Failure sticks: once a read does not fit, it and
// all later ones give 0 or an empty span and the position stays. Callers can therefore read many
// fields in a row and ask Ok once, but must ask before they believe any of them.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    bool Ok() const { return m_ok; }
    std::size_t At() const { return m_at; }
    uint64_t Le(int n) {
        if (!Has(static_cast<std::size_t>(n))) return 0;
        uint64_t v = 0;
        // Widened before the shift: a byte promotes only to int, too narrow for the upper bytes of
        // an 8-byte value.
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(m_bytes[m_at++]) << (8 * i);
        return v;
    }
    // The span points into the input, so it lasts only as long as those bytes do.
    std::span<const uint8_t> Take(std::size_t n) {
        if (!Has(n)) return {};
        const auto part = m_bytes.subspan(m_at, n);
        m_at += n;
        return part;
    }

private:
    bool Has(std::size_t n) {
        // Compares with what is left instead of adding n to m_at, where a huge n could wrap
        // around. m_at never passes the size, so the subtraction cannot wrap either.
        if (m_ok && m_bytes.size() - m_at >= n) return true;
        m_ok = false;
        return false;
    }
    std::span<const uint8_t> m_bytes;
    std::size_t m_at = 0;
    bool m_ok = true;
};

// A span of the wrong size, such as the empty one of a failed Take, leaves the image at its
// default; the caller learns of the failure from the Cursor's Ok.
SharedState ImageOf(std::span<const uint8_t> bytes) {
    SharedState s;
    if (bytes.size() == s.bytes.size()) std::copy(bytes.begin(), bytes.end(), s.bytes.begin());
    return s;
}

// One length byte, then the text, cut to MaxIdentityText (48) so that the length always fits its
// byte.
void PutText(std::vector<uint8_t>& out, const std::string& text) {
    const std::size_t n = std::min(text.size(), net::MaxIdentityText);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

bool TakeText(Cursor& c, std::string& text) {
    const auto n = static_cast<std::size_t>(c.Le(1));
    const auto bytes = c.Take(n);
    text.assign(bytes.begin(), bytes.end());
    return c.Ok();
}

// What makes a tick loop for long, in a state a replay would put back.
std::string SettingsFault(const SharedState& image) {
    // The image is plain bytes, so it is unpacked into a scratch state to read its settings by
    // name.
    VirtualClock clock;
    ProgramState state(clock);
    RestoreShared(state, image);
    const MatchState& m = state.match;
    if (m.SpeedLimit < 1 || m.SpeedLimit > MaxSpeedLimit)
        return "its speed limit " + std::to_string(m.SpeedLimit) + " is not 1 to " + std::to_string(MaxSpeedLimit);
    if (m.Bouncing < LowestBouncing || m.Bouncing > 1)
        return "its bouncing factor " + std::to_string(m.Bouncing) + " is not " + std::to_string(LowestBouncing) +
               " to 1";
    return {};
}

// An empty optional marks the refusal; CheckReplay tests for just that.
ReplayRead Refused(std::string reason) { return {std::nullopt, std::move(reason)}; }

}  // namespace

// Each direction key of the shared keyboard and its bit in a stored tick, for both ways.
constexpr std::pair<Scan::Code, uint8_t> StoredKeys[] = {
    {Scan::Left, KeyBit::Left1}, {Scan::Right, KeyBit::Right1}, {Scan::Up, KeyBit::Up1}, {Scan::Down, KeyBit::Down1},
    {Scan::A, KeyBit::Left2},    {Scan::D, KeyBit::Right2},     {Scan::W, KeyBit::Up2},  {Scan::S, KeyBit::Down2},
};

uint8_t KeyBitsOf(const KeyState& keys) {
    uint8_t bits = 0;
    for (const auto& [scan, bit] : StoredKeys)
        if (IsDown(keys, scan)) bits |= bit;
    return bits;
}

// Undoes KeyBitsOf for the direction keys. Escape has no entry in StoredKeys and comes from the
// step's own flag; every other key stays up.
KeyState KeysOf(const Step& step) {
    KeyState keys{};
    for (const auto& [scan, bit] : StoredKeys) keys[scan] = step.keys & bit ? KeyHeld : 0;
    keys[Scan::Escape] = step.escape ? KeyHeld : 0;
    return keys;
}

// ReadStep must mirror this layout. A Move takes 2 bytes, or 6 with a seed; a State takes its tag
// and the whole image; the other kinds are the tag alone.
void AppendStep(std::vector<uint8_t>& steps, const Step& step) {
    uint8_t tag = static_cast<uint8_t>(step.kind);
    switch (step.kind) {
        case StepKind::Move:
            if (step.escape) tag |= EscapeFlag;
            if (step.seed) tag |= SeedFlag;
            steps.push_back(tag);
            steps.push_back(step.keys);
            if (step.seed) PutLe(steps, *step.seed, 4);
            break;
        case StepKind::State:
            steps.push_back(tag);
            steps.insert(steps.end(), step.image.bytes.begin(), step.image.bytes.end());
            break;
        case StepKind::Clock:
        case StepKind::Play:
        case StepKind::Close: steps.push_back(tag); break;
    }
}

// Moves `at` past the step only when the whole step was read. False means either the end or a
// damaged step, so a caller that must tell them apart compares `at` with the size first. After
// false, `out` may be half filled.
bool ReadStep(std::span<const uint8_t> steps, std::size_t& at, Step& out) {
    if (at >= steps.size()) return false;
    Cursor c(steps.subspan(at));
    const auto tag = static_cast<uint8_t>(c.Le(1));
    const uint8_t kind = tag & KindMask;
    const uint8_t flags = tag & static_cast<uint8_t>(~KindMask);
    out = Step{};
    switch (kind) {
        case static_cast<uint8_t>(StepKind::Move):
            if (flags & ~(EscapeFlag | SeedFlag)) return false;
            out.kind = StepKind::Move;
            out.escape = (flags & EscapeFlag) != 0;
            out.keys = static_cast<uint8_t>(c.Le(1));
            if (flags & SeedFlag) out.seed = static_cast<uint32_t>(c.Le(4));
            break;
        case static_cast<uint8_t>(StepKind::State):
            if (flags) return false;
            out.kind = StepKind::State;
            out.image = ImageOf(c.Take(SharedStateSize));
            break;
        case static_cast<uint8_t>(StepKind::Clock):
        case static_cast<uint8_t>(StepKind::Play):
        case static_cast<uint8_t>(StepKind::Close):
            if (flags) return false;
            out.kind = static_cast<StepKind>(kind);
            break;
        default: return false;
    }
    // Up to here the fields may be zeros from a read that ran off the end.
    if (!c.Ok()) return false;
    at += c.At();
    return true;
}

// The field order is the one DecodeReplay reads, so the two must change together, along with
// FormatVersion. moveTicks must equal the number of Move steps, because the decoder counts them
// again.
std::vector<uint8_t> EncodeReplay(const Replay& r) {
    std::vector<uint8_t> out(Magic.begin(), Magic.end());
    PutLe(out, FormatVersion, 2);
    PutLe(out, r.protocol, 2);
    PutText(out, r.build.version);
    PutText(out, r.build.compiler);
    PutText(out, r.build.architecture);
    PutText(out, r.build.commit);
    out.push_back(r.network ? 1 : 0);
    out.push_back(static_cast<uint8_t>(r.end));
    out.insert(out.end(), r.start.bytes.begin(), r.start.bytes.end());
    PutLe(out, r.moveTicks, 4);
    PutLe(out, r.steps.size(), 4);
    out.insert(out.end(), r.steps.begin(), r.steps.end());
    out.insert(out.end(), r.final.bytes.begin(), r.final.bytes.end());
    // The sum is computed before its own four bytes are appended, and so covers everything ahead
    // of them, Magic included.
    PutLe(out, Crc32(out), 4);
    return out;
}

// Checks run from the outside in: size, magic, format, lengths, checksum, build, then values and
// steps. The format comes before the other fields because their layout depends on it, and the
// checksum before the build, so that a damaged file is not reported as another build's.
ReplayRead DecodeReplay(std::span<const uint8_t> bytes, const net::BuildIdentity& ours) {
    if (bytes.size() > MaxFileBytes) return Refused("larger than " + std::to_string(MaxFileBytes) + " bytes");
    if (bytes.size() < Magic.size() || !std::equal(Magic.begin(), Magic.end(), bytes.begin()))
        return Refused("not a Zarvo replay");
    Cursor c(bytes.subspan(Magic.size()));
    const auto format = static_cast<uint16_t>(c.Le(2));
    if (!c.Ok()) return Refused("truncated");
    if (format != FormatVersion)
        return Refused("replay format " + std::to_string(format) + ", this game reads " +
                       std::to_string(FormatVersion));

    Replay r;
    r.protocol = static_cast<uint16_t>(c.Le(2));
    // TakeText's results can be ignored here, since the Cursor remembers a failure until the Ok
    // check after the last field.
    TakeText(c, r.build.version);
    TakeText(c, r.build.compiler);
    TakeText(c, r.build.architecture);
    TakeText(c, r.build.commit);
    const auto network = c.Le(1);
    const auto end = c.Le(1);
    r.start = ImageOf(c.Take(SharedStateSize));
    r.moveTicks = static_cast<uint32_t>(c.Le(4));
    const auto stepBytes = static_cast<std::size_t>(c.Le(4));
    // Only a view: a length beyond the file fails here, and nothing is copied until the checks
    // below have passed.
    const auto steps = c.Take(stepBytes);
    r.final = ImageOf(c.Take(SharedStateSize));
    // Taken before the stored sum is read, so that the sum does not cover itself.
    const std::size_t checked = Magic.size() + c.At();
    const auto sum = static_cast<uint32_t>(c.Le(4));
    if (!c.Ok()) return Refused("truncated");
    if (Magic.size() + c.At() != bytes.size())
        return Refused(std::to_string(bytes.size() - Magic.size() - c.At()) + " bytes after its end");
    if (Crc32(bytes.first(checked)) != sum) return Refused("damaged: its checksum does not match");

    if (r.protocol != net::ProtocolVersion)
        return Refused("recorded with protocol " + std::to_string(r.protocol) + ", this game speaks " +
                       std::to_string(net::ProtocolVersion));
    if (!net::SameBuild(ours, r.build))
        return Refused("recorded by another build: " + net::DescribeBuild(r.build) + "; this is " +
                       net::DescribeBuild(ours));
    if (network > 1) return Refused("damaged: unknown kind of match " + std::to_string(network));
    // A range check, which relies on Points being the lowest MatchEnd value and ProgramEnded the
    // highest, with no gaps between.
    if (end < static_cast<uint8_t>(MatchEnd::Points) || end > static_cast<uint8_t>(MatchEnd::ProgramEnded))
        return Refused("damaged: unknown end " + std::to_string(end));
    r.network = network == 1;
    r.end = static_cast<MatchEnd>(end);
    r.steps.assign(steps.begin(), steps.end());

    if (std::string fault = SettingsFault(r.start); !fault.empty()) return Refused(fault);
    uint32_t moves = 0;
    // Ends because each step read moves `at` by at least its tag byte. Images in State steps get
    // the same settings check as the start, as playback restores them too.
    for (std::size_t at = 0; at < r.steps.size();) {
        const std::size_t stepAt = at;
        Step step;
        if (!ReadStep(r.steps, at, step)) return Refused("damaged: no step at byte " + std::to_string(stepAt));
        if (step.kind == StepKind::Move) ++moves;
        if (step.kind == StepKind::State)
            if (std::string fault = SettingsFault(step.image); !fault.empty()) return Refused(fault);
    }
    if (moves != r.moveTicks)
        return Refused("damaged: " + std::to_string(moves) + " ticks where it says " + std::to_string(r.moveTicks));
    return {std::move(r), {}};
}

// Plays the decoded match on a scratch state and compares the outcome with the recorded one, so it
// takes as long as running every step. It relies on the same steps giving the same state each
// time.
ReplayRead CheckReplay(std::span<const uint8_t> bytes, const net::BuildIdentity& ours) {
    ReplayRead read = DecodeReplay(bytes, ours);
    if (!read.replay) return read;
    VirtualClock clock;
    ProgramState state(clock);
    RunWhole(*read.replay, state);
    if (CaptureShared(state) != read.replay->final) return Refused("it does not end in the state it recorded");
    return read;
}

ReplayRead ReadReplayFile(const std::filesystem::path& file, const net::BuildIdentity& ours) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) return Refused("no such file");
        return Refused("cannot be read");
    }
    // One byte past the bound tells a file that is too large, whatever its size claims.
    std::vector<uint8_t> bytes(MaxFileBytes + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets the fail and end bits, which is the normal case, so only
    // bad() counts as an error; gcount gives the real length.
    if (in.bad()) return Refused("cannot be read");
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return CheckReplay(bytes, ours);
}

std::string RefusalLine(const std::filesystem::path& file, const std::string& reason) {
    return "zarvo: replay " + file.string() + ": " + reason;
}

std::string DescribeEnd(MatchEnd end) {
    switch (end) {
        case MatchEnd::Points: return "by points";
        case MatchEnd::Time: return "by time";
        case MatchEnd::Escape: return "by Escape";
        case MatchEnd::Closed: return "closed";
        case MatchEnd::SessionEnded: return "the session ended";
        case MatchEnd::ProgramEnded: return "the game ended";
    }
    return "unknown";
}

// Restores the start image but does not rewind the step position, so it belongs before the first
// Next.
void ReplayRun::Begin(ProgramState& state) const { RestoreShared(state, m_replay.start); }

std::optional<ReplayRun::Ran> ReplayRun::Next(ProgramState& state) {
    Step step;
    if (!ReadStep(m_replay.steps, m_at, step)) {
        // Jumping to the end makes every later call return nullopt too, even after a step that
        // could not be read.
        m_at = m_replay.steps.size();
        return std::nullopt;
    }
    Ran ran;
    ran.kind = step.kind;
    switch (step.kind) {
        case StepKind::Move:
            // A Move stored without a seed runs with 0.
            ran.result = RunMoveTick(state, KeysOf(step), step.seed.value_or(0));
            ran.closed = ran.result.matchClosed;
            ++m_moveTicks;
            break;
        case StepKind::Clock: ran.closed = RunClockTick(state); break;
        case StepKind::Play: StartMatch(state); break;
        case StepKind::Close:
            CloseMatch(state);
            ran.closed = true;
            break;
        case StepKind::State: RestoreShared(state, step.image); break;
    }
    return ran;
}

void RunWhole(const Replay& replay, ProgramState& state) {
    ReplayRun run(replay);
    run.Begin(state);
    while (run.Next(state)) {}
}

}  // namespace zarvo::replay
