// Script parsing and execution for zarvo-sim.
#include "script_runner.h"

#include "core/extra_settings.h"
#include "json.h"
#include "session/net_session.h"
#include "session/session_start.h"
#include "net/build_identity.h"
#include "net/enet_transport.h"
#include "net/link_shaper.h"
#include "replay/replay_file.h"
#include "state_fields.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <map>
#include <sstream>

namespace zarvo::sim {

namespace {

// Reads the text as a number from lo to hi. The whole text has to be used up, so "12ms", "+5" and
// an empty word fail, and a number too big for 64 bits fails through res.ec. `out` may be written
// even when the answer is false: "300" with hi 100 leaves 300 in it.
bool WholeNumber(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
    const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    return res.ec == std::errc() && res.ptr == text.data() + text.size() && out >= lo && out <= hi;
}

// The counterpart of WholeNumber for fractions, without a range: "1.5" and "-2" pass, while
// "1.5px" fails because characters are left over.
bool Real(const std::string& text, double& out) {
    const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// Turns a failed condition into a ScriptError that carries the script line and the command's name.
// It throws at once, so in Validate a later Check may rely on what an earlier one has established.
void Check(const Command& c, bool ok, const std::string& why) {
    if (!ok) throw ScriptError(c.line, c.name + ": " + why);
}

// Checks one command's arguments and its place in the script. The parsed numbers in i and d are
// thrown away: the constructor and Execute convert the words again without checks of their own, so
// the ranges here are what keeps their std::stoi and std::stoll calls from throwing and their
// casts from losing digits. Widening a range here means looking at the matching conversion there.
void Validate(const Command& c, bool beforeFirstFrame, bool anyKeyName) {
    const size_t n = c.args.size();
    int64_t i = 0;
    double d = 0;
    if (c.name == "period") {
        Check(c, n == 1 && WholeNumber(c.args[0], 1, 3600000, i), "wants whole milliseconds from 1");
    } else if (c.name == "frames") {
        // Zero is accepted: `frames 0` runs no frame, yet it ends the part of the script where
        // set-up commands are allowed and starts the counting of `ticks` afresh.
        Check(c, n == 1 && WholeNumber(c.args[0], 0, 100000000, i), "wants a count of frames");
    } else if (c.name == "keys") {
        // No names at all is valid too and releases the keys, since Execute clears the held ones
        // before it sets the named ones.
        for (const auto& k : c.args) Check(c, ScanByKeyName(k, anyKeyName).has_value(), "unknown key " + k);
    } else if (c.name == "pad") {
        const std::string why = CheckPadCommand(c.args);
        Check(c, why.empty(), why);
    } else if (c.name == "move") {
        Check(c, n == 2 && Real(c.args[0], d) && Real(c.args[1], d), "wants X Y");
    } else if (c.name == "keydown") {
        Check(c, n == 1 && WholeNumber(c.args[0], INT16_MIN, INT16_MAX, i), "wants a 16-bit key code");
    } else if (c.name == "set") {
        std::string why;
        // The count has to be checked before the next line indexes the two arguments.
        Check(c, n == 2, "wants NAME VALUE");
        // `why` is passed on by reference, so Check reads the text that CheckAssignment has just
        // put there, whichever argument is evaluated first.
        Check(c, CheckAssignment(c.args[0], c.args[1], why), why);
    } else if (c.name == "press" || c.name == "state" || c.name == "log" || c.name == "draws" || c.name == "pointer" ||
               c.name == "pads" || c.name == "sounds") {
        Check(c, n == 0, "takes no argument");
    } else if (c.name == "nokeyboard") {
        Check(c, n == 0, "takes no argument");
        Check(c, beforeFirstFrame, "only before the first frame");
    } else if (c.name == "net") {
        Check(c, beforeFirstFrame, "only before the first frame");
        // Comes before the lines below, which index both arguments. Port 0 passes the host's
        // check, and OpenSession then prints the port that the transport reports, not the one
        // asked for.
        Check(c, n == 2 && (c.args[0] == "host" || c.args[0] == "join"), "wants host PORT or join HOST:PORT");
        if (c.args[0] == "host") Check(c, WholeNumber(c.args[1], 0, 65535, i), "wants a port from 0 to 65535");
        else Check(c, !net::LooksLikeIPv6(c.args[1]), net::NoIPv6Line);
        if (c.args[0] == "join") Check(c, net::ParseJoinTarget(c.args[1]).has_value(), "wants HOST:PORT");
    } else if (c.name == "netcode") {
        Check(c, beforeFirstFrame, "only before the first frame");
        // The words of a line are split at blanks and cut at '#', so a code can hold neither. The
        // length is counted in bytes.
        Check(c, n == 1 && c.args[0].size() <= net::MaxCodeText, "wants a word of at most 32 characters");
    } else if (c.name == "netwait") {
        Check(c, beforeFirstFrame, "only before the first frame");
        Check(c, n == 1 && WholeNumber(c.args[0], 1, 3600, i), "wants whole seconds from 1");
    } else if (c.name == "netlink") {
        // Allowed anywhere in the script, unlike the other commands that set up a session. With
        // two arguments the n == 2 test ends the last condition early, so the absent third one is
        // not read.
        Check(c,
              (n == 2 || n == 3) && WholeNumber(c.args[0], 0, 10000, i) && WholeNumber(c.args[1], 0, 100, i) &&
                  (n == 2 || WholeNumber(c.args[2], 0, 10000, i)),
              "wants DELAY_MS LOSS_PERCENT [JITTER_MS]");
    } else if (c.name == "netdelay") {
        Check(c, beforeFirstFrame, "only before the first frame");
        Check(c, n == 1 && WholeNumber(c.args[0], net::MinInputDelay, net::MaxDelay, i),
              "wants an input delay from 0 to 10 ticks");
    } else if (c.name == "netversion") {
        Check(c, beforeFirstFrame, "only before the first frame");
        Check(c, n == 1, "wants a version");
    } else if (c.name == "netfault") {
        Check(c, beforeFirstFrame, "only before the first frame");
        Check(c, n == 1 && WholeNumber(c.args[0], 1, net::MaxTick, i), "wants a movement tick from 1");
    } else if (c.name == "ticks") {
        Check(c, n == 1 && WholeNumber(c.args[0], 0, 100000000, i), "wants a count of movement ticks");
    } else if (c.name == "replay") {
        // Only the count is checked. The file is first opened when Execute reaches the line, so
        // one that cannot be read stops the script halfway and not at parsing.
        Check(c, n == 1, "wants a file");
    } else if (c.name == "netstate" || c.name == "netstats") {
        Check(c, n == 0, "takes no argument");
    } else {
        // A new command needs a branch in this chain as well as one in Execute or in the
        // constructor. Execute passes over names it does not know without a word, as it does for
        // the set-up commands that the constructor has already taken.
        throw ScriptError(c.line, "unknown command " + c.name);
    }
}

}  // namespace

std::vector<Command> ParseScript(std::istream& in, bool anyKeyName) {
    std::vector<Command> script;
    std::string text;
    bool beforeFirstFrame = true;
    // Blank and comment lines are counted as well, so the number in a ScriptError is the one an
    // editor shows.
    for (int line = 1; std::getline(in, text); ++line) {
        if (const auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
        std::istringstream words(text);
        Command c;
        c.line = line;
        // A line with no word left after the comment is cut is dropped here, before Validate would
        // call its empty name unknown.
        if (!(words >> c.name)) continue;
        for (std::string w; words >> w;) c.args.push_back(w);
        Validate(c, beforeFirstFrame, anyKeyName);
        // The constructor stops its search at the same command, so a set-up command that passes
        // Validate's place check is also one that the constructor sees.
        if (c.name == "frames") beforeFirstFrame = false;
        script.push_back(std::move(c));
    }
    return script;
}

// Collects what has to be known before the program starts: the keyboard's failure and the plan for
// the session. It expects commands that ParseScript has checked. When such a line is repeated the
// last one counts, except for `netlink`, where the first does.
ScriptRunner::ScriptRunner(std::vector<Command> script, std::ostream& out) : m_script(std::move(script)), m_out(out) {
    for (const Command& c : m_script) {
        if (c.name == "frames") break;
        if (c.name == "nokeyboard") m_keyboard.createSucceeds = false;
        if (c.name == "net") {
            m_net.wanted = true;
            m_net.host = c.args[0] == "host";
            m_net.target = c.args[1];
        }
        // The first `netlink` describes the link that the handshake runs over, and `shaped` keeps
        // a second one from replacing it. Execute meets these lines again once the session runs.
        if (c.name == "netlink" && !m_net.shaped) {
            m_net.delayMs = std::stoi(c.args[0]);
            m_net.lossPercent = std::stoi(c.args[1]);
            if (c.args.size() == 3) m_net.jitterMs = std::stoi(c.args[2]);
            m_net.shaped = true;
        }
        if (c.name == "netversion") m_net.version = c.args[0];
        // Zero stands for no fault, which is why Validate lets the tick start from 1.
        if (c.name == "netfault") m_net.faultAt = static_cast<uint32_t>(std::stoul(c.args[0]));
        if (c.name == "netcode") m_net.code = c.args[0];
        if (c.name == "netdelay") m_net.inputDelay = std::stoi(c.args[0]);
        if (c.name == "netwait") m_net.hostWaitMs = 1000 * std::stoll(c.args[0]);
    }
}

// Defined here because deleting the session through its unique_ptr needs the full NetSession type,
// which this file includes and the header does not include itself.
ScriptRunner::~ScriptRunner() = default;

// To be called before Run, which opens the session. The pacer is not owned and has to outlive the
// run; the link is used only if the script has a `net` line.
void ScriptRunner::UseLink(std::unique_ptr<net::Transport> link, SessionPacer& pacer) {
    m_givenLink = std::move(link);
    m_pacer = &pacer;
}

// `ticks` counts as well as `frames`, since it runs frames too. A script with `netlink 0 0`,
// `frames 10`, `netlink 80 5` gives true: the link has nothing to shape at first, but the shaper
// has to be there when the third line comes.
bool ScriptRunner::LinkChangesLater() const {
    bool afterFirstFrame = false;
    for (const Command& c : m_script) {
        if (c.name == "frames" || c.name == "ticks") afterFirstFrame = true;
        if (afterFirstFrame && c.name == "netlink") return true;
    }
    return false;
}

// Gets a link from the caller, by listening or by joining, wraps it in a shaper if the script
// needs one, and hands it to a new session. The version, fault, code and play settings are all
// applied here, before Handshake starts. On false no session exists and Run ends with status 1.
bool ScriptRunner::OpenSession(const std::filesystem::path& programFolder) {
    m_pacer->Start(m_clock);
    std::unique_ptr<net::Transport> link;
    std::string name;
    if (m_givenLink) {
        // A link made by the caller: the other side runs in this process.
        name = m_net.host ? "0" : m_net.target;
        if (m_net.host) m_out << "{\"net\":\"listening\",\"port\":0}\n";
        link = std::move(m_givenLink);
    } else if (m_net.host) {
        const auto port = static_cast<uint16_t>(std::stoi(m_net.target));
        net::EnetTransport::Opened opened = net::EnetTransport::Listen(port);
        if (!opened.transport) {
            std::cerr << net::CannotListenLine(port, opened.error) << "\n";
            return false;
        }
        name = std::to_string(opened.transport->Port());
        m_out << "{\"net\":\"listening\",\"port\":" << name << "}\n";
        // The handshake may wait a long time for a guest, and whoever starts that guest needs the
        // port from this line first.
        m_out.flush();
        link = std::move(opened.transport);
    } else {
        // Taken without a test because Validate has already parsed the same text and refused the
        // script if it gave no target.
        const net::JoinTarget target = *net::ParseJoinTarget(m_net.target);
        name = net::PeerName(target);
        net::HostLink connected = net::ConnectToHost(target);
        if (!connected.link) {
            m_out << Json().Field("net", "failed").Field("line", connected.failure).Text() << "\n";
            return false;
        }
        link = std::move(connected.link);
    }
    // A link with no delay, loss or jitter, now or later, goes to the session as it is.
    if (m_net.delayMs > 0 || m_net.lossPercent > 0 || m_net.jitterMs > 0 || LinkChangesLater()) {
        auto shaper = std::make_unique<net::LinkShaper>(std::move(link), m_clock, m_net.delayMs, m_net.lossPercent,
                                                        m_net.host ? 1u : 2u);
        shaper->SetJitterMs(m_net.jitterMs);
        // Kept before the move below empties `shaper`. The pointer lets Execute change the link
        // after the session has taken ownership.
        m_shaper = shaper.get();
        link = std::move(shaper);
    }
    // Has to stand between the wrapping and the move into the session: the recorder then watches
    // the outermost link, shaper included, and `link` still holds it.
    m_recorder.Watch(link.get());
    m_session = std::make_unique<net::NetSession>(m_net.host ? net::Side::Host : net::Side::Guest, std::move(link),
                                                  m_clock, m_out, name);
    m_session->SetProbe(&m_recorder);
    if (m_net.version) {
        net::BuildIdentity build = net::ThisBuild();
        // Only the version is replaced; the rest of the identity stays that of this build.
        build.version = *m_net.version;
        m_session->SetIdentity(build);
    }
    if (m_net.faultAt) m_recorder.InjectFaultAt(m_net.faultAt);
    m_session->SetCode(m_net.code);
    // Its own zarvo.cfg decides, as the game's does.
    m_session->SetPlay(net::NetPlayFrom(LoadExtraSettings(programFolder / "kestrum" / ExtraSettingsFileName).Settings,
                                        m_net.inputDelay));
    return true;
}

namespace {

// A host in the headless driver has no Exit to press: it gives up after `netwait` (a minute) without a guest.
class SimHandshakeWait final : public net::HandshakeWait {
public:
    // The wait is measured on the driver's clock, from the moment this object is made just before
    // RunHandshake.
    SimHandshakeWait(bool host, int64_t waitMs, VirtualClock& clock, SessionPacer& pacer)
        : m_host(host), m_waitMs(waitMs), m_clock(clock), m_startMs(clock.NowMs()), m_pacer(pacer) {}
    void Show(const std::string&) override {}
    // This question also drives the time: the pacer makes its pass here, which is why Pause has
    // nothing to do. With a start at 500 and a wait of 60000 the host gives up once the clock
    // reaches 60500. For a guest the answer is always false, so its handshake has to end through
    // the session.
    bool GivenUp() override {
        m_pacer.HandshakePass(m_clock, ServiceMs());
        return m_host && m_clock.NowMs() - m_startMs >= m_waitMs;
    }
    void Pause() override {}
    int ServiceMs() const override { return 10; }

private:
    bool m_host;
    int64_t m_waitMs;
    VirtualClock& m_clock;
    int64_t m_startMs;
    SessionPacer& m_pacer;
};

}  // namespace

namespace {

// Picks the value at the nearest rank, for q from 0 to 1; an empty list gives zero. With four
// values, q 0.5 gives 0.5 * 3 + 0.5 = 2, the third smallest, and q 0.99 gives 3.47, cut to 3, the
// largest. The list is taken by value because nth_element reorders it.
template <typename T>
T Quantile(std::vector<T> values, double q) {
    if (values.empty()) return T{};
    const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

// null in lockstep.
std::string RollbackJson(const SessionRecorder::Stats& st, const net::RollbackInputs* rollback) {
    if (!rollback) return "null";
    const auto& again = st.ticksRunAgain;
    // Both lists may be empty. Quantile then answers zero by itself, but the maximum needs its own
    // test, since max_element would return the end iterator, which must not be dereferenced.
    return Json()
        .Field("inputDelay", rollback->Delay())
        .Field("window", rollback->Window())
        .Field("confirmedTicks", static_cast<int64_t>(rollback->ConfirmedTicks()))
        .Field("corrections", static_cast<int64_t>(rollback->Corrections()))
        .Field("ticksRunAgain", static_cast<int64_t>(rollback->TicksRunAgain()))
        .Field("rerunP50", static_cast<int64_t>(Quantile(again, 0.5)))
        .Field("rerunMax", static_cast<int64_t>(again.empty() ? 0 : *std::max_element(again.begin(), again.end())))
        .Field("shiftP50Px", Quantile(st.shiftsPx, 0.5))
        .Field("shiftP99Px", Quantile(st.shiftsPx, 0.99))
        .Text();
}

}  // namespace

// True means that Run may go on, not that a session is being played: after a failed start-up of
// the host m_playing stays null, and the net queries answer "none".
bool ScriptRunner::Handshake(GameProgram& program) {
    SimHandshakeWait wait(m_net.host, m_net.hostWaitMs, m_clock, *m_pacer);
    const net::HandshakeEnd end = net::RunHandshake(*m_session, program, wait);
    m_pacer->HandshakePass(m_clock, 0);
    switch (end) {
        case net::HandshakeEnd::Playing: break;
        // A host that could not start plays no session: its start-up error is what the script sees.
        case net::HandshakeEnd::StartupFailed: return true;
        case net::HandshakeEnd::GivenUp:
            m_out << Json().Field("net", "failed").Field("line", "No player came").Text() << "\n";
            return false;
        case net::HandshakeEnd::Failed:
            m_out << Json().Field("net", "failed").Field("line", m_session->FailureLine()).Text() << "\n";
            return false;
    }
    // Set only after success. The rest of the driver asks m_playing and not m_session, which
    // exists before the handshake and also when the start-up has failed.
    m_playing = m_session.get();
    m_out << Json().Field("net", "connected").Field("delay", m_session->Delay()).Text() << "\n";
    m_out.flush();
    return true;
}

// Opens the session first, because the program is built with it, then shakes hands, then steps the
// program until it ends or the script runs out. The remaining script lines are answered last,
// while the program still exists.
int ScriptRunner::Run(const std::filesystem::path& programFolder) {
    Platform platform{m_clock, m_events, m_form, m_display, m_keyboard, programFolder, '.'};
    platform.controls = &m_controls;
    platform.sound = &m_sound;
    // Kept as the game keeps them, and as silently.
    m_replays = std::make_unique<replay::ReplayRecorder>(replay::ReplayFolder(programFolder, std::nullopt),
                                                         net::ThisBuild(), m_clock, std::cerr);
    platform.recorder = m_replays.get();
    if (m_net.wanted && !OpenSession(programFolder)) return 1;
    GameProgram program(platform, m_session.get());
    m_program = &program;
    if (m_session && !Handshake(program)) {
        // The program is a local of Run, so the pointer to it is cleared on each way out after it
        // was set.
        m_program = nullptr;
        return 1;
    }
    while (!program.Ended()) {
        // Only frames and the passes of the wait for Exit take script lines and time; the start-up pause
        // runs its passes on a clock that stands still.
        const ProgramPhase phase = program.Phase();
        // The phase is asked anew before each step, because a step may change it. NextFrame gives
        // false when the script has run out, and that ends the loop even though the program could
        // go on.
        if ((phase == ProgramPhase::ScreenLoop || phase == ProgramPhase::WaitingForExit) && !NextFrame()) break;
        program.Step();
    }
    // A script that runs out ends its session in order.
    program.Abandon();
    m_programEnded = program.Ended();
    if (m_programEnded) std::cerr << "zarvo-sim: the program ended\n";
    if (program.StartupError()) std::cerr << "\n" << ErrorText(*program.StartupError()) << "\n";
    // Has to come before m_program is cleared, since queries such as `state` and `log` read the
    // program through it.
    RunRest();
    m_program = nullptr;
    // Zero unless a `replay` line was refused. A program that ended, or whose start-up failed,
    // leaves the status as it is.
    return m_exitStatus;
}

// Decides in a fixed order: first an open `ticks` target, then frames still owed, then the next
// script line. Lines that ask for no frame therefore run one after another without the clock
// moving. With `frames 3` the count goes to 3, this call takes one and leaves 2, the next two
// calls use those up, and the fourth reads on in the script.
bool ScriptRunner::NextFrame() {
    for (;;) {
        if (m_ticksTarget) {
            // A target is set only while m_playing is, so the pointer needs no test. A session
            // that has stopped running drops its target; otherwise the script would wait for ticks
            // that no longer come.
            const bool running = m_playing->CurrentPhase() == net::NetSession::Phase::Running;
            if (running && m_playing->ConfirmedTicks() < *m_ticksTarget) break;
            m_ticksTarget.reset();
        }
        if (m_framesLeft > 0) {
            --m_framesLeft;
            break;
        }
        if (m_next == m_script.size()) return false;
        Execute(m_script[m_next++]);
    }
    // In a session the frames follow real time, so that waits and time-outs mean what they mean in the game.
    if (m_playing) m_pacer->Frame(m_clock, m_periodMs);
    else m_clock.Advance(m_periodMs);
    return true;
}

// After the program has ended the queries still answer; frames and input have nothing left to reach.
void ScriptRunner::RunRest() {
    m_framesLeft = 0;
    while (m_next < m_script.size()) Execute(m_script[m_next++]);
}

// Carries out one line whose arguments Validate has checked. `frames` and `ticks` only note what
// is wanted, and NextFrame then works it off; the other commands act at once.
void ScriptRunner::Execute(const Command& c) {
    const auto& a = c.args;
    if (c.name == "period") {
        m_periodMs = std::stoll(a[0]);
    } else if (c.name == "frames") {
        if (!m_programEnded) m_framesLeft = std::stoll(a[0]);
        // Frames in between break the chain, so the next `ticks` counts from the ticks confirmed
        // by then. The stop left by an earlier `ticks` has to be lifted as well, or a lockstep
        // session would stay held at that tick during these frames.
        m_ticksChain.reset();
        m_recorder.StopAfterMoveTicks(std::nullopt);
    } else if (c.name == "keys") {
        // Each `keys` line replaces the whole set of held keys. Any key name is accepted below
        // because Validate has already applied the narrower rule where it holds.
        m_keyboard.held.fill(0);
        for (const auto& k : a) m_keyboard.held[static_cast<size_t>(*ScanByKeyName(k, true))] = KeyHeld;
    } else if (c.name == "pad") {
        m_events.Push(PadEvent(a));
    } else if (c.name == "pads") {
        for (const std::string& line : m_controls.TakeRequests()) m_out << line << "\n";
    } else if (c.name == "sounds") {
        for (const Effect& e : m_sound.Take())
            m_out << Json()
                         .Field("sound", EffectName(e.kind))
                         .Field("tick", static_cast<int64_t>(e.tick))
                         .Field("pan", e.pan)
                         .Text()
                  << "\n";
    } else if (c.name == "move") {
        InputEvent e;
        e.kind = InputEvent::Kind::MouseMove;
        e.x = static_cast<float>(std::stod(a[0]));
        e.y = static_cast<float>(std::stod(a[1]));
        m_events.Push(e);
    } else if (c.name == "press") {
        InputEvent e;
        e.kind = InputEvent::Kind::MouseDown;
        m_events.Push(e);
    } else if (c.name == "keydown") {
        InputEvent e;
        e.kind = InputEvent::Kind::KeyDown;
        e.keyCode = static_cast<int16_t>(std::stoi(a[0]));
        m_events.Push(e);
    } else if (c.name == "set") {
        Assign(*m_program, a[0], a[1]);
    } else if (c.name == "state") {
        m_out << StateJson(*m_program) << "\n";
    } else if (c.name == "log") {
        const std::string& text = m_program->Log().Text();
        // Prints one JSON string for each line of the log. When no line end is left, find gives
        // npos and min turns it into the text's size. For "ab\r\ncd" the first end is 2 and the
        // search goes on at 4; the second end is 6, and 8 is past the text, so the loop stops. A
        // line end at the very end adds no empty line.
        for (size_t from = 0; from < text.size();) {
            const size_t end = std::min(text.find("\r\n", from), text.size());
            m_out << JsonString(text.substr(from, end - from)) << "\n";
            from = end + 2;
        }
    } else if (c.name == "pointer") {
        m_out << (m_form.systemPointerHidden ? "{\"pointer\":false}" : "{\"pointer\":true}") << "\n";
    } else if (c.name == "ticks") {
        // Lockstep: none runs beyond them meanwhile, so that both sides stop at the same tick. Rollback:
        // until that many more ran on final keys, the state then kept for netstate while the shown ticks
        // go on, as a player's would.
        // Counted on from where the `ticks` before ended, frames between aside: several ticks may become
        // final in one frame, past it.
        if (m_playing && !m_programEnded) {
            // If the last `ticks` ended at 100 and 103 are confirmed by now, `ticks 50` runs to
            // 150 and not to 153. Two sides that overshot by different amounts thus still aim at
            // the same tick. Without a chain the count starts from the 103.
            m_ticksTarget = m_ticksChain.value_or(m_playing->ConfirmedTicks()) + std::stoll(a[0]);
            m_ticksChain = m_ticksTarget;
            if (m_playing->Rollback()) m_recorder.KeepConfirmedAt(*m_ticksTarget);
            else m_recorder.StopAfterMoveTicks(m_ticksTarget);
        }
    } else if (c.name == "netlink") {
        // Before the first frame it set up the link; later it changes it.
        if (m_shaper && m_session && m_session->CurrentPhase() == net::NetSession::Phase::Running) {
            m_shaper->SetDelayMs(std::stoi(a[0]));
            m_shaper->SetLossPercent(std::stoi(a[1]));
            // A line without the third argument takes an earlier jitter away; it does not keep it.
            m_shaper->SetJitterMs(a.size() == 3 ? std::stoi(a[2]) : 0);
        }
    } else if (c.name == "netstate") {
        if (m_playing && m_playing->ConfirmedState()) {
            // What both sides agree on (as it was at the tick `ticks` ran to), and what this one shows
            // ahead of it.
            ProgramState kept(m_clock);
            // The tick and the state have to belong together: either the pair the recorder kept,
            // or the present confirmed pair. The state is restored into a separate ProgramState,
            // so the query leaves the running program alone.
            int64_t tick = m_playing->ConfirmedTicks();
            if (m_recorder.KeptConfirmed()) {
                RestoreShared(kept, *m_recorder.KeptConfirmed());
                tick = *m_recorder.KeptAt();
            } else RestoreShared(kept, CaptureShared(*m_playing->ConfirmedState()));
            const ProgramState& confirmed = kept;
            const std::string local =
                Json()
                    .Field("shownTick", m_playing->MoveTicksRun())
                    .Field("rollbacks", static_cast<int64_t>(m_playing->Rollback()->Corrections()))
                    .Raw("Players", PlayersJson(m_program->State()))
                    .Text();
            // The hash covers the confirmed state alone. What this side shows ahead of it goes
            // into the separate local part, as it may differ between the two sides.
            m_out << SharedStateJson(confirmed, tick, net::NetSession::HashOf(confirmed), local) << "\n";
        } else if (m_playing) {
            // Without a confirmed state kept apart, the program's own state is the one to report,
            // and there is no local part.
            const ProgramState& state = m_program->State();
            m_out << SharedStateJson(state, m_playing->MoveTicksRun(), net::NetSession::HashOf(state)) << "\n";
        } else m_out << "{\"net\":\"none\"}\n";
    } else if (c.name == "netstats") {
        if (m_playing) {
            const SessionRecorder::Stats st = m_recorder.Statistics(*m_playing);
            // The link may have no meter; the round trip, spread and loss are then printed as 0.
            const net::LinkMeter* meter = m_playing->Meter();
            m_out << Json()
                         .Field("delay", m_playing->Delay())
                         .Field("delayChanges", st.delayChanges)
                         .Field("rttMs", meter ? meter->RoundTripMs() : 0)
                         .Field("spreadMs", meter ? meter->SpreadMs() : 0)
                         .Field("lossPercent", meter ? meter->LossPercent() : 0)
                         .Field("shiftedMs", st.shiftedMs)
                         .Field("timelineMs", st.timelineMs)
                         .Field("elapsedMs", st.elapsedMs)
                         .Field("moveTicks", st.moveTicks)
                         .Field("stalls", st.stalls)
                         .Field("longestStallMs", st.longestStallMs)
                         .Field("bytesSent", static_cast<int64_t>(st.bytesSent))
                         .Field("bytesReceived", static_cast<int64_t>(st.bytesReceived))
                         .Field("rejected", static_cast<int64_t>(m_playing->Rejected().Total()))
                         .Raw("rollback", RollbackJson(st, m_playing->Rollback()))
                         .Text()
                  << "\n";
        } else {
            m_out << "{\"net\":\"none\"}\n";
        }
    } else if (c.name == "replay") {
        const replay::ReplayRead read = replay::ReadReplayFile(a[0], net::ThisBuild());
        if (!read.replay) {
            // As the game refuses it: one line, status 1, and nothing after it runs.
            std::cerr << replay::RefusalLine(a[0], read.reason) << "\n";
            m_exitStatus = 1;
            // With m_next at the end, both NextFrame and RunRest find no further line, and no owed
            // frame is left to run.
            m_next = m_script.size();
            m_framesLeft = 0;
        } else {
            // The replay runs on the program's own state, so the StateJson line after it shows
            // what the whole replay led to.
            m_program->Override([&](ProgramState& state) { replay::RunWhole(*read.replay, state); });
            m_out << StateJson(*m_program) << "\n";
        }
    } else if (c.name == "draws") {
        for (const auto& op : m_display.LastFrame()) m_out << op << "\n";
    }
    // Flushed after each command, so a reader on the other end of a pipe has the answer before the
    // next frames run.
    m_out.flush();
}

}  // namespace zarvo::sim
