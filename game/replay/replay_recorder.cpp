// Following a match step by step, and the folder of kept replays.
#include "replay_recorder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>

namespace zarvo::replay {

namespace fs = std::filesystem;

namespace {

// Records a match while it runs and saves it when it ends. Started captures the shared state and
// sets up a shadow program state from it; the calls for ticks and closes append a step, run it on
// the shadow, and let Sync store any difference from the real state as a State step. When the
// match closes or the program ends, Finish encodes the replay, and Write saves it and removes the
// oldest surplus files. A value in m_shadow marks a recording in progress.
constexpr const char* Extension = ".zrp";

// Only names this recorder gives are ever removed.
bool IsReplayName(const std::string& name) {
    // YYYY-MM-DD_HH-MM-SS[_NN].zrp
    const std::string pattern = "dddd-dd-dd_dd-dd-dd";
    // The date and time take 19 characters; with the extension that makes 23, and with a repeat
    // number as well 26.
    if (name.size() != pattern.size() + 4 && name.size() != pattern.size() + 7) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (pattern[i] == 'd' ? !digit : name[i] != pattern[i]) return false;
    }
    std::size_t at = pattern.size();
    if (name.size() == pattern.size() + 7) {
        if (name[at] != '_' || !std::isdigit(static_cast<unsigned char>(name[at + 1])) ||
            !std::isdigit(static_cast<unsigned char>(name[at + 2])))
            return false;
        at += 3;
    }
    return name.compare(at, std::string::npos, Extension) == 0;
}

Step StepOf(StepKind kind) {
    Step step;
    step.kind = kind;
    return step;
}

}  // namespace

fs::path ReplayFolder(const fs::path& programFolder, const std::optional<InstallPaths>& installed) {
    if (!installed || installed->portable) return programFolder / "kestrum" / "replays";
    if (installed->stateFolder.empty()) return {};
    return installed->stateFolder / "replays";
}

std::string ReplayFileName(const LocalDateTime& t, int repeat) {
    char text[48];
    // The remainders keep each field to its width, which IsReplayName and the sort in Write rely
    // on.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", t.Year % 10000, t.Month % 100, t.Day % 100,
                  t.Hour % 100, t.Minute % 100, t.Second % 100);
    std::string name = text;
    if (repeat > 1) {
        std::snprintf(text, sizeof text, "_%02d", repeat % 100);
        name += text;
    }
    return name + Extension;
}

ReplayRecorder::ReplayRecorder(fs::path folder, net::BuildIdentity build, const Clock& clock, std::ostream& errors)
    : m_folder(std::move(folder)), m_build(std::move(build)), m_clock(clock), m_errors(errors) {}

void ReplayRecorder::Started(const ProgramState& state, bool shared) {
    // Nothing is recorded until Keep has given a positive count, nor when ReplayFolder found no
    // place.
    if (m_keep <= 0 || m_folder.empty()) return;
    if (m_shadow) {
        // Play again while the match runs: a session's command at its place.
        Append(StepOf(StepKind::Play));
        StartMatch(*m_shadow);
        Sync(state);
        return;
    }
    m_replay = Replay{};
    m_replay.build = m_build;
    m_replay.network = shared;
    m_replay.start = CaptureShared(state);
    m_shadow.emplace(m_shadowClock);
    // The shadow starts from the captured state alone, so it cannot lean on anything the replay
    // does not hold.
    RestoreShared(*m_shadow, m_replay.start);
}

void ReplayRecorder::MoveTickRan(const ProgramState& state, const KeyState& keys, uint32_t seed,
                                 const TickResult& result) {
    if (!m_shadow) return;
    Step step;
    step.kind = StepKind::Move;
    step.keys = KeyBitsOf(keys);
    step.escape = IsDown(keys, Scan::Escape);
    if (result.replaced) step.seed = seed;
    Append(step);
    if (!m_shadow) return;
    // The keys are read back from the step, so the shadow runs on what the file holds and not on
    // the raw input; any effect of a key that is not kept then shows up in Sync.
    RunMoveTick(*m_shadow, KeysOf(step), step.seed.value_or(0));
    ++m_replay.moveTicks;
    Sync(state);
    if (result.matchClosed) Finish(state, result.escapeSeen ? MatchEnd::Escape : MatchEnd::Points);
}

void ReplayRecorder::ClockTickRan(const ProgramState& state, bool closed) {
    if (!m_shadow) return;
    Append(StepOf(StepKind::Clock));
    if (!m_shadow) return;
    RunClockTick(*m_shadow);
    Sync(state);
    if (closed) Finish(state, MatchEnd::Time);
}

void ReplayRecorder::Closed(const ProgramState& state, MatchEnd how) {
    if (!m_shadow) return;
    Append(StepOf(StepKind::Close));
    if (!m_shadow) return;
    CloseMatch(*m_shadow);
    Sync(state);
    Finish(state, how);
}

void ReplayRecorder::ProgramEnds(const ProgramState& state) {
    if (!m_shadow) return;
    Sync(state);
    // No closing step is added here; the final state may still be playing, and
    // ReplayPlayback::Leave then closes it.
    if (m_shadow) Finish(state, MatchEnd::ProgramEnded);
}

void ReplayRecorder::Append(const Step& step) {
    AppendStep(m_replay.steps, step);
    // Room for the header and the final state: a match that outgrows the file is not kept.
    if (m_replay.steps.size() + 1024 > MaxFileBytes) {
        m_errors << "zarvo: replay not kept: the match is longer than a replay holds\n";
        m_errors.flush();
        // Reached when the steps pass 4193280 bytes, which is 4194304 less 1024. Without a shadow
        // the tick and close calls do nothing until the next Started.
        m_shadow.reset();
    }
}

void ReplayRecorder::Sync(const ProgramState& state) {
    const SharedState real = CaptureShared(state);
    if (real == CaptureShared(*m_shadow)) return;
    Step step;
    step.kind = StepKind::State;
    step.image = real;
    Append(step);
    // The shadow takes the change too; otherwise the next Sync would find the same difference and
    // store the state again.
    if (m_shadow) RestoreShared(*m_shadow, real);
}

void ReplayRecorder::Finish(const ProgramState& state, MatchEnd how) {
    m_replay.end = how;
    m_replay.final = CaptureShared(state);
    m_shadow.reset();
    Write(EncodeReplay(m_replay));
}

void ReplayRecorder::Write(const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    const LocalDateTime now = m_clock.LocalNow();
    fs::path file;
    for (int repeat = 1; repeat <= 99; ++repeat) {
        const fs::path candidate = m_folder / ReplayFileName(now, repeat);
        if (!fs::exists(candidate, ec)) {
            file = candidate;
            break;
        }
    }
    if (file.empty()) {
        m_errors << "zarvo: replay not kept: " << m_folder.string() << ": 99 replays in one second\n";
        m_errors.flush();
        return;
    }
    // Written aside and renamed, so that a reader never sees half a replay under its name.
    const fs::path part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the check, because buffered bytes may fail only when they are flushed.
        out.close();
        if (!out) {
            fs::remove(part, ec);
            m_errors << "zarvo: replay not kept: " << file.string() << ": cannot be written\n";
            m_errors.flush();
            return;
        }
    }
    fs::rename(part, file, ec);
    if (ec) {
        fs::remove(part, ec);
        m_errors << "zarvo: replay not kept: " << file.string() << ": " << ec.message() << "\n";
        m_errors.flush();
        return;
    }
    m_lastWritten = file;

    std::vector<std::string> kept;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsReplayName(name) && it->is_regular_file(ec)) kept.push_back(name);
    }
    // Zero-padded names sort by time, and '.' sorts before '_', so the first file of a second
    // comes before its repeats.
    std::sort(kept.begin(), kept.end());
    // Signed, since there may be fewer files than m_keep: 12 files with 10 to keep lose the first
    // 2, while 3 files give -7 and the loop does not run.
    const auto surplus = static_cast<std::ptrdiff_t>(kept.size()) - m_keep;
    for (std::ptrdiff_t i = 0; i < surplus; ++i) fs::remove(m_folder / kept[static_cast<std::size_t>(i)], ec);
}

}  // namespace zarvo::replay
