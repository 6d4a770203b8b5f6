// The packet encoding: every message survives a round trip, and hostile bytes are refused with a reason.
#include "net/build_identity.h"
#include "net/wire.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace zarvo::net {
namespace {

// The lengths of these texts matter, because the offsets in the hostile table are counted from
// them. An empty commit stands for a build that does not know its own.
BuildIdentity Build(std::string commit = "0123abcd4567") { return {"1.0", "GCC 12.2.0", "x86_64", std::move(commit)}; }

// Mode and window keep their defaults. The hostile cases count on those being lockstep and no
// window, and change the last three bytes from there.
Welcome AWelcome() {
    Welcome w;
    w.build = Build();
    // Six different values, so two settings swapped in the encoding would fail the comparison. The
    // seed below has eight different bytes for the same reason.
    w.settings = {800, 600, 1, 5, -1, 100};
    w.sessionSeed = 0x0123456789abcdefull;
    w.delay = 3;
    return w;
}

Resume AResume() {
    // The two counts must fit the shared tick order or the decoder refuses the packet. After 100
    // moves the last ran at 2970 ms, so exactly the clocks at 0, 1000 and 2000 ms have run, which
    // makes 3.
    Resume r{AWelcome(), 100, 3, {}};
    // Multiplying by 7 modulo 256 repeats only after 256 bytes: byte 36 is 252 and byte 37 wraps
    // to 3. A shifted or dropped byte of the state therefore shows up in the comparison.
    for (std::size_t i = 0; i < r.state.size(); ++i) r.state[i] = static_cast<uint8_t>(i * 7);
    return r;
}

InputRun ARun() {
    InputRun r;
    r.firstTick = 5;
    r.ackNext = 7;
    r.commandsBefore = 2;
    // Four entries, one of them empty. The hostile cases that change the entry count pad or cut
    // the packet to match this number.
    r.entries = {Key::Left, Key::Up | Key::Right, 0x10 | Key::Down, 0};
    return r;
}

std::vector<uint8_t> Bytes(const Message& m) { return EncodePacket(m); }

TEST(Wire, EveryMessageComesBackAsItWasSent) {
    // Beyond its protocol and build this hello keeps its defaults. The test compares whole
    // messages, so a value set in a field that another protocol's hello does not carry would be
    // lost and fail it.
    Hello foreign;
    foreign.protocol = ProtocolVersion + 1;
    foreign.build = Build("");
    Refusal refusal{RefusalReason::FieldTooLarge, ProtocolVersion, Build(), 1920, 1080};
    // The greatest number of entries with every bit set, which also checks that the longest run
    // still fits into MaxPacketSize.
    InputRun longest = ARun();
    longest.entries.assign(MaxInputRun, 0xff);
    longest.commandsBefore = 7;
    // Besides ordinary messages the rows sit on the limits of what is accepted: texts and sides at
    // their maximum, INT32_MIN and INT32_MAX in signed settings, and delay 0, which is valid for
    // rollback but not for lockstep.
    const std::vector<std::pair<std::string, Message>> table = {
        {"hello", Hello{ProtocolVersion, Build(), 1920, 1080, ""}},
        {"hello with a session code", Hello{ProtocolVersion, Build(), 1920, 1080, std::string(MaxCodeText, '~')}},
        {"hello of another protocol: only what every version keeps", foreign},
        {"hello without a commit", Hello{ProtocolVersion, Build(""), MaxFieldSide, 1, ""}},
        {"welcome", AWelcome()},
        {"welcome with extreme settings", Welcome{ProtocolVersion,
                                                  Build(),
                                                  {MaxFieldSide, 1, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX},
                                                  ~0ull,
                                                  NetMode::Lockstep,
                                                  MaxDelay}},
        {"rollback welcome, keys at once",
         Welcome{ProtocolVersion, Build(), {800, 600, 1, 5, -1, 100}, 1, NetMode::Rollback, 0, MaxRollbackWindow}},
        {"lockstep hello", Hello{ProtocolVersion, Build(), 1920, 1080, "", NetMode::Lockstep}},
        {"refused for the mode", Refusal{RefusalReason::Mode, ProtocolVersion, Build(), 800, 600, NetMode::Lockstep}},
        {"refusal", refusal},
        {"busy", Refusal{RefusalReason::Busy, ProtocolVersion, Build(), 0, 0}},
        {"wrong code, which tells nothing of the host", Refusal{RefusalReason::Code, ProtocolVersion, {}, 0, 0}},
        {"input run", ARun()},
        {"longest input run", longest},
        {"play", Command{1, CommandKind::Play, 12, 0}},
        {"close", Command{MaxTick, CommandKind::CloseMatch, MaxTick, 0}},
        {"delay", Command{3, CommandKind::Delay, 40, MaxDelay}},
        {"hash", StateHash{30, 0xfedcba9876543210ull}},
        {"quit", Leave{LeaveReason::Quit, 0}},
        {"desync", Leave{LeaveReason::Desync, 90}},
        {"resume", AResume()},
        {"resume at the start", Resume{AWelcome(), 0, 0, {}}},
    };
    for (const auto& [name, message] : table) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = EncodePacket(message);
        EXPECT_LE(bytes.size(), MaxPacketSize);
        const Decoded d = DecodePacket(bytes);
        // The assertion stops the test before the comparison, since a refused packet has no
        // message worth comparing, and prints the reason by name.
        ASSERT_TRUE(d.ok) << RejectName(d.reason);
        EXPECT_EQ(d.message, message);
    }
}

// A round trip alone would pass if encoder and decoder shared the same wrong byte order, so this
// test pins the bytes themselves.
TEST(Wire, LittleEndianLayoutOfAnInputRun) {
    InputRun r;
    r.firstTick = 0x01020304;
    r.ackNext = 0x0a0b0c0d;
    r.commandsBefore = 0x00000102;
    r.entries = {0x1f, 0x02};
    r.packet = 0x11223344;
    r.echoAgeMs = 0x0102;
    r.timelineMs = -2;
    // After the magic and type 4 come three 4-byte numbers, lowest byte first, then the entry
    // count 2 and the entries. The packet number follows, then eight zero bytes for what was left
    // unset, the 2-byte echo age, and -2 in two's complement as fe ff ff ff.
    const std::vector<uint8_t> expected = {'Z',  'V', 4, 0x04, 0x03, 0x02, 0x01, 0x0d, 0x0c, 0x0b, 0x0a, 0x02,
                                           0x01, 0,   0, 2,    0x1f, 0x02, 0x44, 0x33, 0x22, 0x11, 0,    0,
                                           0,    0,   0, 0,    0,    0,    0x02, 0x01, 0xfe, 0xff, 0xff, 0xff};
    EXPECT_EQ(EncodePacket(r), expected);
}

TEST(Wire, ThisBuildIsSendable) {
    const BuildIdentity b = ThisBuild();
    EXPECT_FALSE(b.version.empty());
    // The compiler text must contain a digit, so a bare compiler name without its version number
    // fails here.
    EXPECT_NE(b.compiler.find_first_of("0123456789"), std::string::npos);
    // Sending the real identity through the codec shows that its texts keep to the length and
    // character rules, which fixed sample texts could not show.
    const Decoded d = DecodePacket(EncodePacket(Hello{ProtocolVersion, b, 800, 600, ""}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(std::get<Hello>(d.message).build, b);
}

TEST(Wire, SameBuildComparesTheCommitOnlyWhereBothKnowIt) {
    EXPECT_TRUE(SameBuild(Build(), Build()));
    // An empty commit matches any other, while two known commits must be equal. Compiler and
    // architecture have no such exception.
    EXPECT_TRUE(SameBuild(Build(), Build("")));
    EXPECT_FALSE(SameBuild(Build("aaaa"), Build("bbbb")));
    BuildIdentity clang = Build();
    clang.compiler = "Clang 14.0.6";
    EXPECT_FALSE(SameBuild(Build(), clang));
    BuildIdentity arm = Build();
    arm.architecture = "aarch64";
    EXPECT_FALSE(SameBuild(Build(), arm));
    EXPECT_EQ(DescribeBuild(Build("")), "zarvo 1.0, GCC 12.2.0, x86_64");
    EXPECT_EQ(DescribeBuild(Build()), "zarvo 1.0, GCC 12.2.0, x86_64, commit 0123abcd4567");
}

// Bytes with one field changed, found by its offset in the encoding.
std::vector<uint8_t> With(std::vector<uint8_t> bytes, std::size_t at, std::vector<uint8_t> value) {
    // The bytes come in by value, so one valid packet can serve many cases. The checked access
    // throws if an offset lies past the end, instead of writing outside the packet.
    for (std::size_t i = 0; i < value.size(); ++i) bytes.at(at + i) = value[i];
    return bytes;
}
std::vector<uint8_t> Plus(std::vector<uint8_t> bytes, std::vector<uint8_t> more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, std::size_t drop) {
    // The drop must not exceed the size: the subtraction is unsigned and would wrap to a huge
    // length.
    bytes.resize(bytes.size() - drop);
    return bytes;
}

TEST(Wire, HostileBytesAreRefusedWithTheirReason) {
    const std::vector<uint8_t> resume = Bytes(AResume());
    // Counted from the end, where the packet holds two 4-byte tick counts and then the state. The
    // welcome lies in front of them, so its delay is two bytes before this offset.
    const std::size_t resumeTicksAt = resume.size() - ResumeStateSize - 8;
    const std::vector<uint8_t> hello = Bytes(Hello{ProtocolVersion, Build(), 800, 600, ""});
    // The last three bytes are mode, delay and window. The bytes 1, 0, 3 thus make a rollback
    // welcome whose delay is fine and whose window alone is wrong.
    const std::vector<uint8_t> welcome = Bytes(AWelcome());
    // The last six bytes are the echo age and the timeline. The bytes 0x61, 0xea read as 60001 ms,
    // just over a minute.
    const std::vector<uint8_t> run = Bytes(ARun());
    // Number at offset 3, kind at 7, tick at 8 and value at 12. The value must be 0 for play and a
    // valid delay for a delay command.
    const std::vector<uint8_t> command = Bytes(Command{1, CommandKind::Play, 12, 0});
    const std::vector<uint8_t> delay = Bytes(Command{1, CommandKind::Delay, 12, 3});
    // Ends in the code's length, its four letters and the mode. Announcing 33 letters and adding
    // 29 bytes leaves exactly 33 plus a mode byte, so the packet is not cut short.
    const std::vector<uint8_t> coded = Bytes(Hello{ProtocolVersion, Build(), 800, 600, "word"});
    // All four build texts are empty here, one zero length byte each. Giving the first a length of
    // 1 moves every later field on by a byte, and the packet ends too early.
    const std::vector<uint8_t> codeRefusal = Bytes(Refusal{RefusalReason::Code, ProtocolVersion, {}, 0, 0});
    const std::vector<uint8_t> hash = Bytes(StateHash{30, 1});
    // Reason at offset 3, tick at 4. Changing only the reason to a quit leaves tick 30 behind,
    // which a quit may not carry.
    const std::vector<uint8_t> leave = Bytes(Leave{LeaveReason::Desync, 30});
    // Each text takes one length byte plus its characters, so "1.0" takes 4 and the sum is 40. A
    // change to the sample build's texts must be followed here.
    const std::size_t identityEnd = 3 + 2 + 4 + 11 + 7 + 13;  // magic, type, protocol, four texts
    const std::size_t settingsAt = identityEnd;
    // Three 4-byte numbers lie between the type and the entry count, which puts the count at
    // offset 15.
    const std::size_t runCount = 3 + 12;
    // Keeps the first five bytes, writes a zero length, and resumes at offset 9, behind the old
    // length byte and "1.0". Everything after the version stays valid.
    std::vector<uint8_t> emptyVersion(hello.begin(), hello.begin() + 5);
    emptyVersion.push_back(0);
    emptyVersion.insert(emptyVersion.end(), hello.begin() + 9, hello.end());

    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        Reject reason;
    };
    // Cases about a bad value keep the packet's length consistent, or Truncated or TrailingBytes
    // would be reported instead. A run with 33 entries gets 29 bytes more than its 4, and one with
    // none loses 4. The oversized packet also has the wrong magic, so its row fixes that size is
    // checked first.
    const std::vector<Case> table = {
        {"empty", {}, Reject::Truncated},
        {"magic alone", {'Z', 'V'}, Reject::Truncated},
        {"someone else's packet", {'G', 'E', 'T', ' ', '/'}, Reject::BadMagic},
        {"half the magic", {'Z', 'X', 4}, Reject::BadMagic},
        {"type 0", {'Z', 'V', 0}, Reject::UnknownType},
        {"type past the last", {'Z', 'V', 9, 0, 0, 0}, Reject::UnknownType},
        {"oversized", std::vector<uint8_t>(MaxPacketSize + 1, 'Z'), Reject::Oversized},
        {"hello cut in its identity", Cut(hello, 10), Reject::Truncated},
        {"hello cut in its last field", Cut(hello, 1), Reject::Truncated},
        {"text longer than the packet", With(hello, 5, {200}), Reject::Truncated},
        {"hello with trailing bytes", Plus(hello, {0}), Reject::TrailingBytes},
        {"hello with a control character", With(hello, 6, {'\n'}), Reject::BadField},
        {"hello with an empty version", emptyVersion, Reject::BadField},
        {"hello with a zero-wide renderer", With(hello, hello.size() - 6, {0, 0}), Reject::BadField},
        {"hello with a renderer past the largest field", With(hello, hello.size() - 4, {0x01, 0x40}), Reject::BadField},
        {"hello with a blank in its code", With(coded, coded.size() - 3, {' '}), Reject::BadField},
        {"hello with a code too long", Plus(With(coded, coded.size() - 6, {33}), std::vector<uint8_t>(29, 'a')),
         Reject::BadField},
        {"hello of mode 2", With(hello, hello.size() - 1, {2}), Reject::BadField},
        {"lockstep welcome with delay 0", With(welcome, welcome.size() - 2, {0}), Reject::BadField},
        {"welcome with delay 11", With(welcome, welcome.size() - 2, {11}), Reject::BadField},
        {"lockstep welcome with a window", With(welcome, welcome.size() - 1, {12}), Reject::BadField},
        {"welcome of mode 2", With(welcome, welcome.size() - 3, {2}), Reject::BadField},
        {"rollback welcome with a window of 3", With(welcome, welcome.size() - 3, {1, 0, 3}), Reject::BadField},
        {"rollback welcome with a window of 31", With(welcome, welcome.size() - 3, {1, 0, 31}), Reject::BadField},
        {"rollback welcome with delay 11", With(welcome, welcome.size() - 3, {1, 11, 12}), Reject::BadField},
        {"welcome with a negative field", With(welcome, settingsAt, {0xff, 0xff, 0xff, 0xff}), Reject::BadField},
        {"welcome with a field too wide", With(welcome, settingsAt, {0x01, 0x40, 0, 0}), Reject::BadField},
        {"welcome with Bouncing 2", With(welcome, settingsAt + 8, {2, 0, 0, 0}), Reject::BadField},
        {"welcome with FragLimit 0", With(welcome, settingsAt + 16, {0, 0, 0, 0}), Reject::BadField},
        {"welcome with SpeedLimit 0", With(welcome, settingsAt + 20, {0, 0, 0, 0}), Reject::BadField},
        {"welcome cut", Cut(welcome, 3), Reject::Truncated},
        {"refusal with reason 0", With(Bytes(Refusal{RefusalReason::Busy, ProtocolVersion, Build(), 0, 0}), 3, {0}),
         Reject::BadField},
        {"input run of no entries", Cut(With(run, runCount, {0}), 4), Reject::BadField},
        {"input run longer than allowed", Plus(With(run, runCount, {33}), std::vector<uint8_t>(29, 0)),
         Reject::BadField},
        {"input run announcing more entries than it has", With(run, runCount, {5}), Reject::Truncated},
        {"input run announcing fewer", With(run, runCount, {3}), Reject::TrailingBytes},
        {"input run past the last tick", With(run, 3, {0xfe, 0xff, 0xff, 0x7f}), Reject::BadField},
        {"input run with commands past the count", With(run, 11, {0xff, 0xff, 0xff, 0x7f}), Reject::BadField},
        {"command number 0", With(command, 3, {0, 0, 0, 0}), Reject::BadField},
        {"command of kind 4", With(command, 7, {4}), Reject::BadField},
        {"play with a value", With(command, 12, {1}), Reject::BadField},
        {"delay of 0", With(delay, 12, {0}), Reject::BadField},
        {"delay of 11", With(delay, 12, {11}), Reject::BadField},
        {"code refusal that names a build", With(codeRefusal, 6, {1}), Reject::Truncated},
        {"code refusal with a field", With(codeRefusal, codeRefusal.size() - 4, {1}), Reject::BadField},
        {"input run with an echo a minute old", With(run, run.size() - 6, {0x61, 0xea}), Reject::BadField},
        {"command tick past the last", With(command, 8, {0, 0, 0, 0x80}), Reject::BadField},
        {"command cut", Cut(command, 1), Reject::Truncated},
        {"hash at tick 0", With(hash, 3, {0, 0, 0, 0}), Reject::BadField},
        {"hash between intervals", With(hash, 3, {31, 0, 0, 0}), Reject::BadField},
        {"leave of reason 9", With(leave, 3, {9}), Reject::BadField},
        {"quit with a tick", With(leave, 3, {1}), Reject::BadField},
        {"desync at tick 7", With(leave, 4, {7, 0, 0, 0}), Reject::BadField},
        {"resume whose clock ticks ran ahead of its movement ticks", With(resume, resumeTicksAt + 4, {200}),
         Reject::BadField},
        {"resume past the last tick", With(resume, resumeTicksAt, {0xff, 0xff, 0xff, 0x7f}), Reject::BadField},
        {"resume with a delay of 0", With(resume, resumeTicksAt - 2, {0}), Reject::BadField},
        {"resume with a field of 0", With(resume, identityEnd, {0, 0, 0, 0}), Reject::BadField},
        {"resume without its whole state", Cut(resume, 1), Reject::Truncated},
    };
    RejectCounts counts;
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const Decoded d = DecodePacket(c.bytes);
        EXPECT_FALSE(d.ok);
        // Names are compared rather than enum values, so a failure prints readable reasons.
        EXPECT_EQ(RejectName(d.reason), RejectName(c.reason));
        counts.Add(d.reason);
    }
    // Every case adds one count, whatever its reason. The next check expects a single oversized
    // packet, so another such row would need a new number there.
    EXPECT_EQ(counts.Total(), table.size());
    EXPECT_EQ(counts.Count(Reject::Oversized), 1u);
}

TEST(Wire, TheEncoderRefusesWhatTheDecoderWould) {
    Hello longName{ProtocolVersion, Build(), 800, 600, ""};
    longName.build.compiler = std::string(MaxIdentityText + 1, 'g');
    InputRun empty = ARun();
    empty.entries.clear();
    // One broken rule in each message: a text one character too long, a run without entries,
    // command number 0, a hash between intervals and a quit with a tick.
    const std::vector<Message> table = {longName, empty, Command{0, CommandKind::Play, 1}, StateHash{45, 0},
                                        Leave{LeaveReason::Quit, 30}};
    for (const Message& m : table) EXPECT_THROW((void)EncodePacket(m), GameError);
}

// Movement ticks every 30 ms, clock ticks every second, a movement tick first where both fall due.
TEST(Wire, TickCountsAgreeWithTheSharedOrder) {
    struct Case {
        uint32_t moves, clocks;
        bool agree;
    };
    // At a single moment two clock counts can be right. After 34 moves the last ran at 990 ms and
    // clock 1, due at 1000 ms, may or may not have run. Move 34 at 1020 ms settles it: 35 moves
    // need exactly 2 clocks. With 3334 moves, up to 99990 ms, clock 100 may have run, but not
    // clock 101.
    for (const Case& c : std::vector<Case>{{0, 0, true},
                                           {0, 1, false},
                                           {1, 0, true},
                                           {1, 1, true},
                                           {1, 2, false},
                                           {34, 1, true},
                                           {34, 2, true},
                                           {35, 1, false},
                                           {35, 2, true},
                                           {35, 0, false},
                                           {3334, 101, true},
                                           {3334, 102, false}}) {
        SCOPED_TRACE(std::to_string(c.moves) + " moves, " + std::to_string(c.clocks) + " clocks");
        EXPECT_EQ(TickCountsAgree(c.moves, c.clocks), c.agree);
    }
}

TEST(Wire, InputsTravelUnreliableAndEverythingElseReliable) {
    EXPECT_EQ(ChannelOf(ARun()), Channel::Inputs);
    // Nothing is encoded here, so messages holding only their defaults will do as samples of their
    // type.
    for (const Message& m : std::vector<Message>{Hello{}, AWelcome(), Refusal{}, Command{}, StateHash{30, 0}, Leave{}})
        EXPECT_EQ(ChannelOf(m), Channel::Reliable);
}

}  // namespace
}  // namespace zarvo::net
