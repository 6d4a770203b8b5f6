// Two drivers play one session, each from its own script: most runs in one process over the in-memory
// link on a shared virtual time, which takes milliseconds and gives the same run every time; two as
// zarvo-sim processes over ENet on loopback, in real time.
#include "json_value.h"
#include "replay_compare.h"
#include "shared_time.h"
#include "sim_harness.h"

#include "net/fake_transport.h"
#include "sim/script_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <functional>
#include <optional>
#include <thread>

extern char** environ;

namespace zarvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One driver process running in the background.
class SimProcess {
public:
    SimProcess(const ProgramFolder& folder, const std::string& script) : m_work(folder.Path().string() + "-net") {
        fs::create_directories(m_work);
        std::ofstream(m_work / "script.txt") << script;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (m_work / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (m_work / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string sim = ZARVO_SIM, dir = folder.Path().string(), file = (m_work / "script.txt").string();
        char* argv[] = {const_cast<char*>(sim.c_str()), const_cast<char*>(dir.c_str()), const_cast<char*>(file.c_str()),
                        nullptr};
        if (posix_spawn(&m_pid, sim.c_str(), &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~SimProcess() {
        if (m_pid > 0 && !m_done) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(m_work, ec);
    }

    // The port a host printed, once it listens.
    int Port() const {
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
            std::istringstream out(Slurp(m_work / "out.txt"));
            for (std::string line; std::getline(out, line);)
                if (line.find("\"listening\"") != std::string::npos)
                    return static_cast<int>(JsonValue::Parse(line).Num("port"));
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    // Waits for the end; a process still running after `limit` is killed and counts as failed.
    SimRun Finish(std::chrono::seconds limit = 90s) {
        int raw = 0;
        for (auto until = std::chrono::steady_clock::now() + limit;;) {
            if (waitpid(m_pid, &raw, WNOHANG) == m_pid) break;
            if (std::chrono::steady_clock::now() > until) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &raw, 0);
                raw = -1;
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        m_done = true;
        SimRun run;
        run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::istringstream out(Slurp(m_work / "out.txt"));
        for (std::string line; std::getline(out, line);) run.lines.push_back(line);
        run.errors = Slurp(m_work / "err.txt");
        return run;
    }
    void Kill() { kill(m_pid, SIGKILL); }
    void Signal(int sig) { kill(m_pid, sig); }
    // Waits until the process has printed a line holding `part`.
    bool Printed(const std::string& part, std::chrono::seconds limit = 30s) const {
        for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
            if (Slurp(m_work / "out.txt").find(part) != std::string::npos) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

private:
    fs::path m_work;
    pid_t m_pid = -1;
    bool m_done = false;
};

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (size_t at; (at = text.find(what)) != std::string::npos;) text.replace(at, what.size(), with);
    return text;
}

struct Pair {
    SimRun host, guest;
};

// The host's script first; the guest's names the host's port as PORT.
Pair Play(const ProgramFolder& hostFolder, const std::string& hostScript, const ProgramFolder& guestFolder,
          const std::string& guestScript) {
    SimProcess host(hostFolder, hostScript);
    const int port = host.Port();
    EXPECT_GT(port, 0) << "the host never listened";
    SimProcess guest(guestFolder, Replace(guestScript, "PORT", std::to_string(port)));
    Pair p;
    p.guest = guest.Finish();
    p.host = host.Finish();
    return p;
}

// Both drivers in this process, over the in-memory link; `arrange` may hold one side back for a while.
enum : int { HostSide = 0, GuestSide = 1 };
Pair PlayHere(const ProgramFolder& hostFolder, const std::string& hostScript, const ProgramFolder& guestFolder,
              const std::string& guestScript, const std::function<void(SharedTime&)>& arrange = {}) {
    SharedTime time(2);
    if (arrange) arrange(time);
    net::FakePair link = net::MakeFakePair();
    struct Side {
        std::ostringstream out;
        int status = -1;
        std::string errors;
    } sides[2];
    const auto run = [&](int index, const ProgramFolder& folder, std::string script,
                         std::unique_ptr<net::Transport> end) {
        SharedTime::Pacer pacer(time, index);
        std::optional<sim::ScriptRunner> runner;
        try {
            std::istringstream in(Replace(std::move(script), "PORT", "26015"));
            const bool anyKey = fs::exists(folder.Path() / "kestrum" / "zarvo.cfg");
            runner.emplace(sim::ParseScript(in, anyKey), sides[index].out);
            runner->UseLink(std::move(end), pacer);
            sides[index].status = runner->Run(folder.Path());
        } catch (const std::exception& e) {
            sides[index].errors = e.what();
        }
        // The link goes while the other side waits its turn.
        pacer.TakeTurn();
        runner.reset();
        end.reset();
        pacer.Leave();
    };
    std::thread host(run, HostSide, std::cref(hostFolder), hostScript,
                     std::unique_ptr<net::Transport>(std::move(link.host)));
    std::thread guest(run, GuestSide, std::cref(guestFolder), guestScript,
                      std::unique_ptr<net::Transport>(std::move(link.guest)));
    host.join();
    guest.join();
    Pair p;
    for (auto [result, side] : {std::pair{&p.host, &sides[HostSide]}, std::pair{&p.guest, &sides[GuestSide]}}) {
        result->status = side->status;
        result->errors = side->errors;
        std::istringstream lines(side->out.str());
        for (std::string line; std::getline(lines, line);) result->lines.push_back(line);
    }
    return p;
}

std::vector<std::string> Matching(const SimRun& run, const std::string& part) {
    std::vector<std::string> found;
    for (const auto& l : run.lines)
        if (l.find(part) != std::string::npos) found.push_back(l);
    return found;
}

// Button 1 of the 800 x 600 field the test settings have.
constexpr const char* PressPlay = "move 335 225\npress\n";

// What both sides agree on: a rollback session's netstate without this side's own object.
std::string Agreed(const std::string& netstate) { return netstate.substr(0, netstate.find(",\"local\":")); }

// A program folder that plays lockstep sessions.
void PlayLockstep(const ProgramFolder& folder) {
    std::ofstream(folder.Path() / "kestrum" / "zarvo.cfg", std::ios::binary) << "[Net]\nRollback = 0\n";
}

// The same two scripts end in the same state whichever link carries them, in either mode.
using Links = std::vector<std::pair<int, int>>;
void ExpectTheSameMatch(
    const std::function<Pair(const ProgramFolder&, const std::string&, const ProgramFolder&, const std::string&)>& play,
    const Links& links) {
    for (const bool rollback : {true, false})
        for (const auto& [delay, loss] : links) {
            SCOPED_TRACE(std::string(rollback ? "rollback" : "lockstep") + ", delay " + std::to_string(delay) +
                         " ms, loss " + std::to_string(loss) + " %");
            const std::string link = "netlink " + std::to_string(delay) + " " + std::to_string(loss) + "\n";
            ProgramFolder hostFolder, guestFolder;
            if (!rollback) {
                PlayLockstep(hostFolder);
                PlayLockstep(guestFolder);
            }
            const Pair p = play(hostFolder,
                                "net host 0\n" + link + "ticks 1\n" + PressPlay +
                                    "keys Left Up\nticks 120\nkeys Right Down\nticks 180\nnetstate\nframes 150\n",
                                guestFolder,
                                "net join 127.0.0.1:PORT\n" + link +
                                    "keys D S\nticks 150\nkeys A W Right\nticks 151\nnetstate\nframes 150\n");
            const auto hostStates = Matching(p.host, "\"tick\":"), guestStates = Matching(p.guest, "\"tick\":");
            ASSERT_EQ(hostStates.size(), 1u) << p.host.errors;
            ASSERT_EQ(guestStates.size(), 1u) << p.guest.errors;
            EXPECT_EQ(Agreed(hostStates[0]), Agreed(guestStates[0]));
            const JsonValue state = JsonValue::Parse(hostStates[0]);
            EXPECT_EQ(state.Num("tick"), 301);
            EXPECT_TRUE(state.Flag("playing"));
            // Only a rollback session has its own object: what it showed, ahead of what both confirmed.
            const auto local = hostStates[0].find("\"local\":{\"shownTick\":");
            ASSERT_EQ(local != std::string::npos, rollback) << hostStates[0];
            if (rollback) {
                EXPECT_GE(std::stoi(hostStates[0].substr(local + 21)), 301) << hostStates[0];
            }
            // Both players' keys moved their balls into walls, each hit scoring for the other. (A ball's place
            // says nothing: a placement after a hit may put it anywhere, its start included.)
            EXPECT_GT(state.Num("Players.0.Score"), 0) << hostStates[0];
            EXPECT_GT(state.Num("Players.1.Score"), 0) << hostStates[0];
            EXPECT_EQ(Matching(p.host, "Desync").size(), 0u);
        }
}

TEST(NetSession, BothMachinesEndAMatchInTheSameStateOverADelayingLossyLink) {
    ExpectTheSameMatch([](const ProgramFolder& hf, const std::string& hs, const ProgramFolder& gf,
                          const std::string& gs) { return PlayHere(hf, hs, gf, gs); },
                       {{0, 0}, {40, 5}, {75, 20}});
}

TEST(NetSession, TwoProcessesOverEnetEndAMatchInTheSameState) { ExpectTheSameMatch(Play, {{40, 5}}); }

TEST(NetSession, AStateChangedOnOneSideEndsTheSessionOnBothWithTheDesyncTick) {
    ProgramFolder hostFolder, guestFolder;
    const Pair p = PlayHere(hostFolder, "net host 0\nticks 1\n" + std::string(PressPlay) + "keys Left\nticks 200\n",
                            guestFolder, "net join 127.0.0.1:PORT\nnetfault 100\nkeys S\nticks 200\n");
    EXPECT_EQ(Matching(p.host, "session ended: Desync at tick 120,").size(), 1u) << p.host.errors;
    EXPECT_EQ(Matching(p.guest, "session ended: Desync at tick 120,").size(), 1u) << p.guest.errors;
}

TEST(NetSession, AnOrderlyLeaveEndsTheOtherSideAtOnceAndAVanishedOneAfterTheWaitForItsReturn) {
    {
        ProgramFolder hostFolder, guestFolder;
        const Pair p = PlayHere(hostFolder,
                                "net host 0\nticks 1\n" + std::string(PressPlay) +
                                    "ticks 400\nframes 2\ndraws\n"
                                    "state\n",
                                guestFolder, "net join 127.0.0.1:PORT\nticks 60\n");
        EXPECT_EQ(Matching(p.guest, "session ended: You left, score 0:0").size(), 1u) << p.guest.errors;
        EXPECT_EQ(Matching(p.host, "session ended: The other player left").size(), 1u) << p.host.errors;
        // The menu shows the reason with the last match's score above the result line, centred by its
        // measured width (the driver's 9 pixels a character), and the match timers are off.
        const std::string line = "The other player left, score 0:0";
        const auto notice = Matching(p.host, "\"text\":\"" + line + "\"");
        ASSERT_EQ(notice.size(), 1u);
        EXPECT_EQ(JsonValue::Parse(notice[0]).Num("y"), 430);
        EXPECT_EQ(JsonValue::Parse(notice[0]).Num("x"), 400 - static_cast<int>(line.size()) * 9 / 2);
        const auto result = Matching(p.host, "Won!");
        ASSERT_EQ(result.size(), 1u) << "the result stays under the notice";
        EXPECT_EQ(JsonValue::Parse(result[0]).Num("y"), 460);
        ASSERT_EQ(p.host.States().size(), 1u);
        EXPECT_FALSE(p.host.States()[0].Flag("tmrMove"));
        EXPECT_EQ(p.host.States()[0].Num("GameState"), 0);
    }
    {
        // The guest stops dead two seconds in, as a killed process: the host hears nothing more, and after
        // five silent seconds waits thirty for it to come back.
        ProgramFolder hostFolder, guestFolder;
        const Pair p = PlayHere(
            hostFolder, "net host 0\nticks 1\n" + std::string(PressPlay) + "ticks 100000\nnetstats\n", guestFolder,
            "net join 127.0.0.1:PORT\nticks 100000\n", [](SharedTime& t) { t.Hold(GuestSide, 2000, 90000); });
        EXPECT_EQ(Matching(p.host, "session ended: Connection lost").size(), 1u) << p.host.errors;
        const auto stats = Matching(p.host, "\"elapsedMs\":");
        ASSERT_EQ(stats.size(), 1u);
        // Five and thirty seconds after the last packet, which the guest sent just before it stopped.
        const double ended = JsonValue::Parse(stats[0]).Num("elapsedMs");
        EXPECT_GE(ended, 2000 + 5000 + 30000 - 100);
        EXPECT_LE(ended, 2000 + 5000 + 30000 + 100);
    }
}

// The guest stands still for seven seconds from 2 s on, as behind a pulled cable: the host stops the match
// after five silent seconds and waits, the guest calls again when it goes on, and the match goes on from the
// host's state to the same end on both.
TEST(NetSession, AGuestGoneForSevenSecondsComesBackAndBothEndTheMatchAlike) {
    ProgramFolder hostFolder, guestFolder;
    const Pair p = PlayHere(hostFolder,
                            "net host 0\nticks 1\n" + std::string(PressPlay) +
                                "keys Left Up\nticks 200\nkeys Right\nticks 200\nnetstate\nnetstats\nframes 100\n",
                            guestFolder, "net join 127.0.0.1:PORT\nkeys D S\nticks 401\nnetstate\nframes 100\n",
                            [](SharedTime& t) { t.Hold(GuestSide, 2000, 9000); });
    const auto hs = Matching(p.host, "\"tick\":"), gs = Matching(p.guest, "\"tick\":");
    ASSERT_EQ(hs.size(), 1u) << p.host.errors;
    ASSERT_EQ(gs.size(), 1u) << p.guest.errors;
    EXPECT_EQ(hs[0], gs[0]);
    EXPECT_EQ(JsonValue::Parse(hs[0]).Num("tick"), 401);
    EXPECT_TRUE(JsonValue::Parse(hs[0]).Flag("playing"));
    for (const SimRun* run : {&p.host, &p.guest}) {
        EXPECT_TRUE(Matching(*run, "Connection lost").empty());
        EXPECT_TRUE(Matching(*run, "Desync").empty());
    }
    // The match stood still while the guest was away: 401 ticks took the seven seconds more.
    const auto stats = Matching(p.host, "\"elapsedMs\":");
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_GE(JsonValue::Parse(stats[0]).Num("elapsedMs"), 401 * 30 + 5000);
}

// Over ENet: the guest's process is killed two seconds in and started again once the host waits for it (five
// silent seconds): the new one is taken back into the match, which goes on without a desync (the hashes
// of both are compared every 30 ticks) to its end.
TEST(NetSession, OverEnetAGuestKilledAndStartedAgainIsTakenBack) {
    ProgramFolder hostFolder, guestFolder, againFolder;
    SimProcess host(hostFolder,
                    "net host 0\nticks 1\n" + std::string(PressPlay) + "keys Left Up\nticks 600\nnetstate\nframes 5\n");
    const int port = host.Port();
    ASSERT_GT(port, 0) << "the host never listened";
    const std::string join = "net join 127.0.0.1:" + std::to_string(port) + "\n";
    {
        SimProcess first(guestFolder, join + "keys D S\nticks 100000\n");
        ASSERT_TRUE(first.Printed("\"net\":\"connected\""));
        std::this_thread::sleep_for(2s);
    }
    std::this_thread::sleep_for(6s);
    SimProcess again(againFolder, join + "keys D S\nticks 100000\n");
    const SimRun h = host.Finish();
    const SimRun g = again.Finish();
    ASSERT_EQ(Matching(g, "\"net\":\"connected\"").size(), 1u) << g.errors;
    const auto hs = Matching(h, "\"tick\":");
    ASSERT_EQ(hs.size(), 1u) << h.errors;
    EXPECT_EQ(JsonValue::Parse(hs[0]).Num("tick"), 601);
    EXPECT_TRUE(JsonValue::Parse(hs[0]).Flag("playing"));
    for (const SimRun* run : {&h, &g}) {
        EXPECT_TRUE(Matching(*run, "Connection lost").empty());
        EXPECT_TRUE(Matching(*run, "Desync").empty());
    }
    EXPECT_EQ(Matching(g, "session ended: The other player left").size(), 1u) << g.errors;
}

TEST(NetSession, ALateOtherSideIsShownAfterHalfASecondAndEscapeClosesTheMatchOnBoth) {
    ProgramFolder hostFolder, guestFolder;
    // The guest stops answering for three seconds from 1.2 s on: the host's frames go on, its ticks wait.
    const Pair p = PlayHere(
        hostFolder,
        "net host 0\nticks 1\n" + std::string(PressPlay) +
            "ticks 30\nnetstate\nframes 5\ndraws\nframes 100\ndraws\nticks 60\nnetstate\nframes 100\n",
        guestFolder, "net join 127.0.0.1:PORT\nticks 40\nkeys Escape\nticks 30\nkeys\nticks 21\nnetstate\nframes 100\n",
        [](SharedTime& t) { t.Hold(GuestSide, 1200, 4200); });
    const SimRun &h = p.host, &g = p.guest;
    ASSERT_FALSE(Matching(h, "\"tick\":31").empty()) << h.errors;
    // The two frames `draws` printed, each up to its flip.
    std::vector<std::vector<JsonValue>> frames(1);
    for (const auto& l : h.lines) {
        if (l.find("\"op\":\"text\"") != std::string::npos) frames.back().push_back(JsonValue::Parse(l));
        if (l.find("\"op\":\"flip\"") != std::string::npos) frames.emplace_back();
    }
    ASSERT_GE(frames.size(), 3u) << h.errors;
    const auto shown = [&](const std::vector<JsonValue>& frame, const std::string& text) {
        int n = 0;
        for (const auto& t : frame) n += t.Str("text") == text;
        return n;
    };
    // The first within the half second, the second after it.
    EXPECT_EQ(shown(frames[0], "Waiting for the other player..."), 0);
    EXPECT_EQ(shown(frames[1], "Waiting for the other player..."), 1);
    std::vector<JsonValue> texts = frames[0];
    texts.insert(texts.end(), frames[1].begin(), frames[1].end());
    bool delayShown = false;
    for (const auto& t : texts)
        if (t.Str("text").find("  delay 1") != std::string::npos) delayShown = true;
    EXPECT_TRUE(delayShown);
    for (const auto& t : texts)
        if (t.Str("text") == "Waiting for the other player...") {
            EXPECT_EQ(t.Str("font"), "label");
            EXPECT_EQ(t.Num("y"), 460) << "the result line's height on 800 x 600";
            EXPECT_EQ(t.At("colour").items.at(0).number, 255);
        }
    // The guest's Escape closed the match on both machines, and the hashes that followed agreed.
    const auto hs = Matching(h, "\"tick\":"), gs = Matching(g, "\"tick\":91");
    ASSERT_EQ(hs.size(), 2u) << h.errors;
    ASSERT_EQ(gs.size(), 1u) << g.errors;
    for (const std::string& line : {hs[1], gs[0]}) {
        EXPECT_FALSE(JsonValue::Parse(line).Flag("playing"));
        EXPECT_FALSE(JsonValue::Parse(line).Flag("tmrMove"));
        EXPECT_NE(JsonValue::Parse(line).Num("MatchResult"), 0);
    }
    EXPECT_TRUE(JsonValue::Parse(hs[0]).Flag("playing"));
    EXPECT_TRUE(Matching(h, "Desync").empty());
    EXPECT_TRUE(Matching(g, "Desync").empty());
}

// The host says why it refused and waits on (here for its two seconds, then without a player).
TEST(NetSession, AnotherVersionIsRefusedWithALineOnBothSides) {
    ProgramFolder hostFolder, guestFolder;
    const Pair p = PlayHere(hostFolder, "net host 0\nnetwait 2\nticks 10\n", guestFolder,
                            "net join 127.0.0.1:PORT\nnetversion 0.9\nticks 10\n");
    EXPECT_EQ(p.host.status, 1);
    EXPECT_EQ(p.guest.status, 1);
    ASSERT_EQ(Matching(p.host, "{\"net\":\"failed\",\"line\":\"No player came\"}").size(), 1u) << p.host.errors;
    ASSERT_EQ(Matching(p.guest, "\"failed\"").size(), 1u) << p.guest.errors;
    EXPECT_NE(Matching(p.host, "refused a player: Different builds").at(0).find("zarvo 0.9"), std::string::npos);
    EXPECT_NE(Matching(p.guest, "Refused by the other player. Different builds").at(0).find("zarvo 0.9"),
              std::string::npos);
}

TEST(NetSession, TheHostsSettingsHoldOnBothAndTheGuestsFileIsLeftAlone) {
    ProgramFolder hostFolder(ConfigText({{"dispX", "800"}, {"dispY", "600"}, {"FragLimit", "7"}, {"SpeedLimit", "9"}}));
    ProgramFolder guestFolder(ConfigText({{"FragLimit", "3"}, {"TimeLimit", "1"}}));
    const std::string before = guestFolder.ReadFile("kestrum/config.cfg");
    const Pair p =
        PlayHere(hostFolder, "net host 0\nticks 1\nmove 335 225\npress\nticks 60\nnetstate\nframes 100\n", guestFolder,
                 // The guest looks at the credits when the host's Play brings it into the match.
                 "net join 127.0.0.1:PORT\nmove 335 345\npress\nticks 61\nnetstate\nstate\nframes 100\n");
    const auto hostStates = Matching(p.host, "\"tick\":"), guestStates = Matching(p.guest, "\"tick\":");
    ASSERT_EQ(guestStates.size(), 1u) << p.guest.errors;
    ASSERT_EQ(hostStates.size(), 1u) << p.host.errors;
    EXPECT_EQ(hostStates[0], guestStates[0]);
    const JsonValue state = JsonValue::Parse(guestStates[0]);
    EXPECT_EQ(state.Num("dispX"), 800);
    EXPECT_EQ(state.Num("FragLimit"), 7);
    EXPECT_EQ(state.Num("SpeedLimit"), 9);
    EXPECT_TRUE(state.Flag("playing"));
    EXPECT_EQ(guestFolder.ReadFile("kestrum/config.cfg"), before);
}

// Every local device drives the local player in a session: keys rebound in zarvo.cfg and a pad's buttons.
TEST(NetSession, RemappedKeysAndPadsDriveTheLocalPlayer) {
    ProgramFolder hostFolder, guestFolder;
    std::ofstream(guestFolder.Path() / "kestrum" / "zarvo.cfg", std::ios::binary) << "[Keys]\nPlayer1Left = J\n";
    const Pair p = PlayHere(
        hostFolder, "net host 0\nticks 1\n" + std::string(PressPlay) + "ticks 40\nnetstate\nframes 100\n", guestFolder,
        "net join 127.0.0.1:PORT\nticks 20\nnetstate\npad add 1\npad button 1 dpdown down\n"
        "keys J\nticks 15\nnetstate\nframes 100\n");
    const auto states = Matching(p.guest, "\"tick\":");
    ASSERT_EQ(states.size(), 2u) << p.guest.errors;
    const JsonValue before = JsonValue::Parse(states[0]), after = JsonValue::Parse(states[1]);
    ASSERT_TRUE(before.Flag("playing"));
    EXPECT_LT(after.Num("Players.1.X"), before.Num("Players.1.X")) << "the rebound J is player 2's Left here";
    EXPECT_GT(after.Num("Players.1.Y"), before.Num("Players.1.Y")) << "the pad's D-pad moves the guest's ball";
    EXPECT_TRUE(Matching(p.host, "Desync").empty());
    EXPECT_TRUE(Matching(p.guest, "Desync").empty());
}

// A pad's Start goes through the session: the guest's on its menu does nothing, the host's plays, and the
// guest's in the match closes it on both machines at the same tick.
TEST(NetSession, APadsStartActsThroughTheSession) {
    ProgramFolder hostFolder, guestFolder;
    const std::string start = "pad button 1 start down\npad button 1 start up\n";
    const Pair p = PlayHere(hostFolder,
                            "net host 0\nticks 20\npad add 1\n" + start +
                                "ticks 20\nnetstate\nticks 60\nnetstate\n"
                                "frames 100\n",
                            guestFolder,
                            "net join 127.0.0.1:PORT\nticks 1\npad add 1\n" + start + "ticks 9\nnetstate\nticks 40\n" +
                                start + "ticks 50\nnetstate\nframes 100\n");
    const auto hs = Matching(p.host, "\"tick\":"), gs = Matching(p.guest, "\"tick\":");
    ASSERT_EQ(hs.size(), 2u) << p.host.errors;
    ASSERT_EQ(gs.size(), 2u) << p.guest.errors;
    EXPECT_FALSE(JsonValue::Parse(gs[0]).Flag("playing")) << "the guest's Start on its menu starts nothing";
    EXPECT_TRUE(JsonValue::Parse(hs[0]).Flag("playing")) << "the host's Start on its menu plays";
    EXPECT_EQ(hs[1], gs[1]);
    EXPECT_FALSE(JsonValue::Parse(hs[1]).Flag("playing"));
    EXPECT_FALSE(JsonValue::Parse(hs[1]).Flag("tmrMove"));
    EXPECT_TRUE(Matching(p.host, "Desync").empty());
    EXPECT_TRUE(Matching(p.guest, "Desync").empty());
}

// A wall hit in a session's tick rumbles the pads of the machine whose ball hit, and only those.
TEST(NetSession, AWallHitRumblesThePadsOfTheMachineWhoseBallHit) {
    // No frag limit: the match and its scores go on however often the guest's ball hits.
    ProgramFolder hostFolder(ConfigText({{"FragLimit", "0"}})), guestFolder;
    const Pair p = PlayHere(
        hostFolder,
        "net host 0\npad add 3\nticks 1\n" + std::string(PressPlay) + "ticks 250\nnetstate\npads\nframes 100\n",
        guestFolder, "net join 127.0.0.1:PORT\npad add 5\nticks 1\nkeys A\nticks 250\npads\nframes 100\n");
    const auto guestRumbles = Matching(p.guest, "\"rumble\":");
    ASSERT_FALSE(guestRumbles.empty()) << p.guest.errors;
    EXPECT_EQ(guestRumbles[0], "{\"rumble\":5,\"low\":32768,\"high\":32768,\"ms\":150}");
    const auto states = Matching(p.host, "\"tick\":");
    ASSERT_EQ(states.size(), 1u) << p.host.errors;
    const JsonValue state = JsonValue::Parse(states[0]);
    ASSERT_TRUE(state.Flag("playing"));
    EXPECT_GT(state.Num("Players.0.Score"), 0) << "the guest's ball hit a wall";
    // Only a wall hit of the host's own ball (which scores for the guest) rumbles the host's pad; it never
    // moves by itself, so that takes the guest's ball pushing it.
    EXPECT_EQ(Matching(p.host, "\"rumble\":").empty(), state.Num("Players.1.Score") == 0);
    EXPECT_TRUE(Matching(p.guest, "Desync").empty());
}

// Both machines hear both balls: the effects come from the shared ticks, at the same ticks on both sides.
TEST(NetSession, BothSidesHearBothBallsAtTheSameTicks) {
    ProgramFolder hostFolder(ConfigText({{"FragLimit", "0"}})), guestFolder;
    // The guest's ball runs into the bottom first; once it is still again the host's runs into the top.
    const Pair p =
        Play(hostFolder,
             "net host 0\nticks 1\n" + std::string(PressPlay) + "ticks 100\nkeys Up\nticks 100\nsounds\nframes 100\n",
             guestFolder, "net join 127.0.0.1:PORT\nticks 1\nkeys S\nticks 80\nkeys\nticks 120\nsounds\nframes 100\n");
    const auto shared = [](const SimRun& run) {
        std::vector<std::string> out;
        // The menu click is the host's own; the rest comes from the shared ticks.
        for (const std::string& line : Matching(run, "\"sound\":"))
            if (line.find("\"click\"") == std::string::npos) out.push_back(line);
        return out;
    };
    const std::vector<std::string> host = shared(p.host), guest = shared(p.guest);
    EXPECT_EQ(host, guest);
    EXPECT_EQ(Matching(p.host, "\"sound\":\"click\"").size(), 1u) << p.host.errors;
    // Player 1's ball is always placed left of the centre and player 2's right of it: both were heard.
    bool left = false, right = false;
    for (const std::string& line : guest) {
        if (line.find("\"wall\"") == std::string::npos) continue;
        const double pan = JsonValue::Parse(line).Num("pan");
        left = left || pan < 0;
        right = right || pan > 0;
    }
    EXPECT_TRUE(left && right) << testing::PrintToString(guest) << p.guest.errors;
    EXPECT_TRUE(Matching(p.guest, "Desync").empty());
}

TEST(NetSession, EachMachineKeepsTheMatchAndItsReplayEndsInTheSharedState) {
    ProgramFolder hostFolder, guestFolder;
    // Wall hits and placements on the session's seeds; the guest's Escape closes the match on both.
    const Pair p = PlayHere(hostFolder,
                            "net host 0\nticks 1\n" + std::string(PressPlay) +
                                "keys Left Up\nticks 120\nkeys Right\nticks 200\nnetstate\nframes 60\n",
                            guestFolder,
                            "net join 127.0.0.1:PORT\nkeys D S\nticks 150\nkeys A W\nticks 100\nkeys Escape\n"
                            "ticks 5\nkeys\nticks 60\nnetstate\nframes 60\n");
    const auto hostStates = Matching(p.host, "\"tick\":"), guestStates = Matching(p.guest, "\"tick\":");
    ASSERT_EQ(hostStates.size(), 1u) << p.host.errors;
    ASSERT_EQ(guestStates.size(), 1u) << p.guest.errors;
    const JsonValue ended = JsonValue::Parse(guestStates[0]);
    ASSERT_FALSE(ended.Flag("playing")) << "the guest's Escape closed the match";
    EXPECT_GT(ended.Num("Players.0.Score") + ended.Num("Players.1.Score") + ended.Num("MatchResult"), 0);
    for (const ProgramFolder* folder : {&hostFolder, &guestFolder}) {
        const std::vector<fs::path> kept = KeptReplays(*folder);
        ASSERT_EQ(kept.size(), 1u);
        // The shared ticks themselves, not pictures of the state taken between them.
        const StepCounts steps = CountSteps(kept[0]);
        EXPECT_GT(steps.moves, 200);
        EXPECT_GE(steps.clocks, 7);
        EXPECT_EQ(steps.states, 0);
        ProgramFolder viewer;
        const SimRun replayed = RunSim(viewer, "frames 1\nreplay " + kept[0].string() + "\n");
        ASSERT_EQ(replayed.status, 0) << replayed.errors;
        ASSERT_EQ(replayed.States().size(), 1u);
        ExpectSameSharedFields(ended, replayed.States()[0]);
    }
}

TEST(NetSession, APortInUseIsRefusedBeforeAnything) {
    ProgramFolder first, second;
    SimProcess host(first, "net host 0\nticks 100000\n");
    const int port = host.Port();
    ASSERT_GT(port, 0);
    const SimRun run = RunSim(second, "net host " + std::to_string(port) + "\nframes 1\nstate\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("zarvo: cannot listen on UDP port " + std::to_string(port) + ": Address already in use"),
              std::string::npos)
        << run.errors;
    EXPECT_TRUE(run.lines.empty());
}

}  // namespace
}  // namespace zarvo::test
