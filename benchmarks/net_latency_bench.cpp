// From a local key press to the first frame that shows its effect, in local play and in a network session
// (rollback at input delay 0 and 1, lockstep) over the in-memory link shaped to a round trip and a loss rate.
// Two drivers run the real program on one shared virtual time, so that the figures are the same on a busy
// machine as on an idle one. A measurement, not a test: it prints a table and passes or fails nothing.
//
// Each sample: both balls at rest (checked in the shown state), a frame of random length so that the frames
// fall at a random phase of the 30 ms movement ticks, then one side holds Right for three frames (48 ms, so
// that at least one tick reads it) and the following frames are looked at one by one until that side's ball
// has moved. The key went down at a random moment of the frame before the one that first reads it; the
// latency is the time of the first frame showing the move less that moment. Samples alternate between the
// host and the guest.
//
// Usage: net_latency_bench [SAMPLES]   (120 by default)
#include "json_value.h"
#include "shared_time.h"
#include "temp_folder.h"

#include "net/fake_transport.h"
#include "sim/script_runner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zarvo::bench {
namespace {

namespace fs = std::filesystem;
using test::JsonValue;
using test::SharedTime;
using test::TempFolder;

constexpr int FramePeriodMs = 16;
constexpr int HoldFrames = 3;
// Frames looked at after the press: far beyond the slowest case expected.
constexpr int WindowFrames = 70;
// Frames between the window and the next press: the speed a press gives has died away by then.
constexpr int RestFrames = 200;
// Right moves a ball by one pixel in its first tick, 24 at most in all.
constexpr double MaxFirstStepPx = 30;

enum class Mode { Local, RollbackL0, RollbackL1, Lockstep };

const char* ModeName(Mode m) {
    switch (m) {
        case Mode::Local: return "local play";
        case Mode::RollbackL0: return "rollback, L = 0";
        case Mode::RollbackL1: return "rollback, L = 1";
        case Mode::Lockstep: return "lockstep";
    }
    return "";
}

struct Cell {
    Mode mode = Mode::Local;
    int rttMs = 0;
    int lossPercent = 0;
};

// The phase frame and the moment within its frame the key went down, drawn once per sample and shared by
// both sides' scripts.
struct Press {
    int phaseMs = 0;
    double beforeFrameMs = 0;
    int side = 0;  // 0 the host (player 1), 1 the guest (player 2)
};

struct Result {
    Cell cell;
    std::vector<double> latencies;
    int notAtRest = 0;
    int neverSeen = 0;
    int intoWall = 0;
    std::string problem;
    std::array<std::string, 2> stats;  // each side's netstats line
    std::array<double, 2> cpuUsPerFrame{};
};

// A program folder: the shipped data, a match long enough for every sample, and lockstep where asked.
class BenchFolder {
public:
    explicit BenchFolder(bool lockstep) {
        fs::copy(ZARVO_SHIPPED_DIR "/kestrum", m_folder / "kestrum", fs::copy_options::recursive);
        const fs::path config = m_folder / "kestrum" / "config.cfg";
        std::ifstream in(config, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        in.close();
        std::string s = text.str();
        const std::string limit = "TimeLimit = 5";
        if (const auto at = s.find(limit); at != std::string::npos) s.replace(at, limit.size(), "TimeLimit = 60");
        std::ofstream(config, std::ios::binary) << s;
        if (lockstep) std::ofstream(m_folder / "kestrum" / "zarvo.cfg", std::ios::binary) << "[Net]\nRollback = 0\n";
    }
    const fs::path& Path() const { return m_folder.Path(); }

private:
    TempFolder m_folder{"latency"};
};

// The script of one side. The frames before each `state` are counted so that local play, which has no
// session pacer to stamp its frames, knows their times: its clock starts at 0 and moves by each period.
struct Script {
    std::string text;
    std::vector<int64_t> stateAtMs;  // local play only: the time of the frame before each `state`
    int64_t frames = 0;
};

Script MakeScript(const Cell& cell, int side, const std::vector<Press>& presses) {
    std::ostringstream s;
    Script script;
    int64_t now = 0;
    int period = FramePeriodMs;
    const auto frames = [&](int n) {
        s << "frames " << n << "\n";
        now += static_cast<int64_t>(n) * period;
        script.frames += n;
    };
    const auto state = [&] {
        s << "state\n";
        script.stateAtMs.push_back(now);
    };
    const bool net = cell.mode != Mode::Local;
    if (net) {
        s << (side == 0 ? "net host 0\n" : "net join 127.0.0.1:26015\n");
        s << "netlink " << cell.rttMs / 2 << " " << cell.lossPercent << "\n";
        if (cell.mode != Mode::Lockstep) s << "netdelay " << (cell.mode == Mode::RollbackL0 ? 0 : 1) << "\n";
        s << "ticks 1\n";
    }
    // Play, on the shipped 1024 x 768 field; only the host's starts a session's match.
    if (side == 0) s << "move 450 310\npress\n";
    frames(100);
    for (const Press& p : presses) {
        s << "period " << p.phaseMs << "\n";
        period = p.phaseMs;
        frames(1);
        s << "period " << FramePeriodMs << "\n";
        period = FramePeriodMs;
        frames(RestFrames);
        state();
        const bool mine = p.side == side;
        if (mine) s << "keys Right\n";
        for (int j = 1; j <= WindowFrames; ++j) {
            frames(1);
            state();
            if (mine && j == HoldFrames) s << "keys\n";
        }
    }
    if (net) {
        // Both sides' last samples end before either leaves; then the guest outlasts the host.
        frames(200);
        s << "netstats\n";
        if (side == 1) frames(400);
    }
    script.text = s.str();
    return script;
}

// A session driver's frames, each stamped with its virtual time in that driver's output.
class StampingPacer final : public sim::SessionPacer {
public:
    StampingPacer(SharedTime::Pacer& inner, std::ostream& out) : m_inner(inner), m_out(out) {}
    void Start(VirtualClock& clock) override { m_inner.Start(clock); }
    void HandshakePass(VirtualClock& clock, int serviceMs) override { m_inner.HandshakePass(clock, serviceMs); }
    void Frame(VirtualClock& clock, int64_t periodMs) override {
        m_inner.Frame(clock, periodMs);
        m_out << "{\"frameAt\":" << clock.NowMs() << "}\n";
    }

private:
    SharedTime::Pacer& m_inner;
    std::ostream& m_out;
};

struct SideRun {
    std::vector<std::string> lines;
    std::string errors;
    double cpuMs = 0;  // the driver thread's own CPU over its whole run
    int64_t frames = 0;
};

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

SideRun RunLocal(const fs::path& folder, const std::string& script) {
    SideRun run;
    std::ostringstream out;
    const double cpuFrom = ThreadCpuMs();
    try {
        std::istringstream in(script);
        sim::ScriptRunner runner(sim::ParseScript(in), out);
        runner.Run(folder);
    } catch (const std::exception& e) {
        run.errors = e.what();
    }
    run.cpuMs = ThreadCpuMs() - cpuFrom;
    run.lines = Lines(out.str());
    return run;
}

// Both sides on one shared time over the in-memory link, as the in-process session tests play them.
std::array<SideRun, 2> RunSession(const BenchFolder& host, const std::string& hostScript, const BenchFolder& guest,
                                  const std::string& guestScript) {
    SharedTime time(2);
    net::FakePair link = net::MakeFakePair();
    std::array<SideRun, 2> runs;
    const auto run = [&](int index, const fs::path& folder, const std::string& script,
                         std::unique_ptr<net::Transport> end) {
        SharedTime::Pacer pacer(time, index);
        std::ostringstream out;
        const double cpuFrom = ThreadCpuMs();
        StampingPacer stamping(pacer, out);
        std::optional<sim::ScriptRunner> runner;
        try {
            std::istringstream in(script);
            runner.emplace(sim::ParseScript(in, true), out);
            runner->UseLink(std::move(end), stamping);
            runner->Run(folder);
        } catch (const std::exception& e) {
            runs[static_cast<size_t>(index)].errors = e.what();
        }
        pacer.TakeTurn();
        runner.reset();
        end.reset();
        runs[static_cast<size_t>(index)].cpuMs = ThreadCpuMs() - cpuFrom;
        pacer.Leave();
        SideRun& r = runs[static_cast<size_t>(index)];
        r.lines = Lines(out.str());
        r.frames = std::count_if(r.lines.begin(), r.lines.end(),
                                 [](const std::string& l) { return l.starts_with("{\"frameAt\":"); });
    };
    std::thread h(run, 0, host.Path(), hostScript, std::unique_ptr<net::Transport>(std::move(link.host)));
    std::thread g(run, 1, guest.Path(), guestScript, std::unique_ptr<net::Transport>(std::move(link.guest)));
    h.join();
    g.join();
    return runs;
}

// One side's samples: its `state` lines in order, each with the time of the frame it followed.
void Collect(const SideRun& run, int side, const std::vector<Press>& presses, const std::vector<int64_t>* localTimes,
             Result& result) {
    struct Shown {
        int64_t atMs;
        JsonValue state;
    };
    std::vector<Shown> shown;
    int64_t frameAt = -1;
    for (const std::string& line : run.lines) {
        if (line.starts_with("{\"frameAt\":")) {
            frameAt = static_cast<int64_t>(JsonValue::Parse(line).Num("frameAt"));
        } else if (line.find("\"Players\":") != std::string::npos && line.find("\"tick\":") == std::string::npos) {
            const int64_t at = localTimes ? localTimes->at(shown.size()) : frameAt;
            shown.push_back({at, JsonValue::Parse(line)});
        } else if (line.find("\"elapsedMs\":") != std::string::npos) {
            result.stats[static_cast<size_t>(side)] = line;
        } else if (line.find("session ended") != std::string::npos && line.find(" left") == std::string::npos &&
                   result.problem.empty()) {
            result.problem = line;
        }
    }
    const size_t perSample = 1 + WindowFrames;
    if (shown.size() < presses.size() * perSample) {
        result.problem += " side " + std::to_string(side) + " printed " + std::to_string(shown.size()) + " states of " +
                          std::to_string(presses.size() * perSample) + " " + run.errors;
        return;
    }
    const std::string me = "Players." + std::to_string(side) + ".";
    for (size_t k = 0; k < presses.size(); ++k) {
        if (presses[k].side != side) continue;
        const Shown& before = shown[k * perSample];
        bool resting = before.state.Num("GameState") == 4 && !before.state.Flag("DropPending");
        for (const char* f : {"Players.0.MX", "Players.0.MY", "Players.1.MX", "Players.1.MY"})
            resting = resting && before.state.Num(f) == 0;
        if (!resting) {
            ++result.notAtRest;
            continue;
        }
        const double x = before.state.Num(me + "X"), y = before.state.Num(me + "Y");
        const double pressedAt = static_cast<double>(shown[k * perSample + 1].atMs) - presses[k].beforeFrameMs;
        bool seen = false;
        for (size_t j = 1; j <= WindowFrames && !seen; ++j) {
            const Shown& s = shown[k * perSample + j];
            const double dx = s.state.Num(me + "X") - x, dy = s.state.Num(me + "Y") - y;
            if (dx != 0 || dy != 0) {
                seen = true;
                // A press against the wall shows nothing but the pause; the first change is then the
                // placement after it, far away.
                if (std::hypot(dx, dy) > MaxFirstStepPx) {
                    ++result.intoWall;
                    break;
                }
                result.latencies.push_back(static_cast<double>(s.atMs) - pressedAt);
            }
        }
        if (!seen) ++result.neverSeen;
    }
}

Result RunCell(const Cell& cell, int samples) {
    Result result;
    result.cell = cell;
    std::mt19937 random(static_cast<uint32_t>(1000 * static_cast<int>(cell.mode) + 10 * cell.rttMs + cell.lossPercent));
    std::uniform_int_distribution<int> phase(1, 30);
    std::uniform_real_distribution<double> within(0.0, FramePeriodMs);
    std::vector<Press> presses;
    for (int i = 0; i < samples; ++i) {
        Press p;
        p.phaseMs = phase(random);
        p.beforeFrameMs = within(random);
        p.side = cell.mode == Mode::Local ? 0 : i % 2;
        presses.push_back(p);
    }
    try {
        if (cell.mode == Mode::Local) {
            BenchFolder folder(false);
            const Script script = MakeScript(cell, 0, presses);
            const SideRun run = RunLocal(folder.Path(), script.text);
            Collect(run, 0, presses, &script.stateAtMs, result);
            result.cpuUsPerFrame[0] = 1000 * run.cpuMs / static_cast<double>(script.frames);
        } else {
            const bool lockstep = cell.mode == Mode::Lockstep;
            BenchFolder host(lockstep), guest(lockstep);
            const auto runs =
                RunSession(host, MakeScript(cell, 0, presses).text, guest, MakeScript(cell, 1, presses).text);
            Collect(runs[0], 0, presses, nullptr, result);
            Collect(runs[1], 1, presses, nullptr, result);
            for (size_t k = 0; k < 2; ++k)
                result.cpuUsPerFrame[k] =
                    1000 * runs[k].cpuMs / static_cast<double>(std::max<int64_t>(1, runs[k].frames));
        }
    } catch (const std::exception& e) {
        result.problem += std::string(" ") + e.what();
    }
    return result;
}

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank.
    const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

std::string StatField(const std::string& stats, const std::string& path) {
    if (stats.empty()) return "-";
    try {
        const JsonValue v = JsonValue::Parse(stats);
        const JsonValue& f = v.At(path);
        if (f.type != JsonValue::Type::Number) return "-";
        std::ostringstream s;
        s << f.number;
        return s.str();
    } catch (const std::exception&) {
        return "-";  // lockstep has no rollback object
    }
}

}  // namespace
}  // namespace zarvo::bench

int main(int argc, char** argv) {
    using namespace zarvo::bench;
    const int samples = argc > 1 ? std::max(2, std::atoi(argv[1])) : 120;
    std::vector<Cell> cells{{Mode::Local, 0, 0}};
    for (const Mode mode : {Mode::RollbackL0, Mode::RollbackL1, Mode::Lockstep})
        for (const int rtt : {0, 50, 150, 300})
            for (const int loss : {0, 5}) cells.push_back({mode, rtt, loss});

    // Each cell runs on its own shared time: several at once, as the machine allows.
    const unsigned parallel = std::clamp(std::thread::hardware_concurrency() / 3, 1u, 6u);
    std::vector<Result> results(cells.size());
    for (size_t from = 0; from < cells.size(); from += parallel) {
        std::vector<std::future<Result>> running;
        for (size_t k = from; k < std::min(cells.size(), from + parallel); ++k)
            running.push_back(std::async(std::launch::async, RunCell, cells[k], samples));
        for (size_t k = 0; k < running.size(); ++k) results[from + k] = running[k].get();
    }

    std::printf(
        "Key press to the first frame showing it, virtual ms (frames %d ms, ticks 30 ms), %d presses a cell\n\n",
        FramePeriodMs, samples);
    std::printf("| mode | RTT ms | loss %% | p50 ms | p99 ms | max ms | samples | D end | corrections | stalls | "
                "longest stall ms | CPU us/frame |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Result& r : results) {
        const bool local = r.cell.mode == Mode::Local;
        const auto both = [&](const std::string& path) {
            return local ? std::string("-") : StatField(r.stats[0], path) + " / " + StatField(r.stats[1], path);
        };
        char cpu[64];
        if (local) std::snprintf(cpu, sizeof cpu, "%.1f", r.cpuUsPerFrame[0]);
        else std::snprintf(cpu, sizeof cpu, "%.1f / %.1f", r.cpuUsPerFrame[0], r.cpuUsPerFrame[1]);
        std::printf("| %s | %s | %s | %.1f | %.1f | %.1f | %zu | %s | %s | %s | %s | %s |", ModeName(r.cell.mode),
                    local ? "-" : std::to_string(r.cell.rttMs).c_str(),
                    local ? "-" : std::to_string(r.cell.lossPercent).c_str(), Quantile(r.latencies, 0.5),
                    Quantile(r.latencies, 0.99), Quantile(r.latencies, 1.0), r.latencies.size(),
                    r.cell.mode == Mode::Lockstep ? StatField(r.stats[0], "delay").c_str() : "-",
                    local || r.cell.mode == Mode::Lockstep ? "-" : both("rollback.corrections").c_str(),
                    both("stalls").c_str(), both("longestStallMs").c_str(), cpu);
        if (r.notAtRest || r.neverSeen || r.intoWall)
            std::printf(" left out: not at rest %d, into the wall %d, never seen %d", r.notAtRest, r.intoWall,
                        r.neverSeen);
        if (!r.problem.empty()) std::printf(" PROBLEM:%s", r.problem.c_str());
        std::printf("\n");
    }
    return 0;
}
