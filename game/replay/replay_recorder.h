// Keeps every match as a replay file: follows the match's steps on a shadow state of its own, so that what
// it writes plays back to exactly the state the match ended in.
#pragma once

#include "common/install_paths.h"
#include "core/clock.h"
#include "replay_file.h"

#include <filesystem>
#include <iosfwd>
#include <optional>

namespace zarvo::replay {

// kestrum/replays/ beside a portable program, $XDG_STATE_HOME/zarvo/replays/ for an installed one; empty
// without a home.
std::filesystem::path ReplayFolder(const std::filesystem::path& programFolder,
                                   const std::optional<InstallPaths>& installed);

// "2026-12-26_14-03-22.zrp"; "_02" to "_99" before the dot when that name is taken.
std::string ReplayFileName(const LocalDateTime& t, int repeat);

class ReplayRecorder final : public MatchRecorder {
public:
    // `clock` names the files; `errors` hears of a replay that could not be written.
    ReplayRecorder(std::filesystem::path folder, net::BuildIdentity build, const Clock& clock, std::ostream& errors);

    void Keep(int32_t count) override { m_keep = count; }
    void Started(const ProgramState& state, bool shared) override;
    void MoveTickRan(const ProgramState& state, const KeyState& keys, uint32_t seed, const TickResult& result) override;
    void ClockTickRan(const ProgramState& state, bool closed) override;
    void Closed(const ProgramState& state, MatchEnd how) override;
    void ProgramEnds(const ProgramState& state) override;

    bool Recording() const { return m_shadow.has_value(); }
    // The file the last kept match went to; empty before one.
    const std::filesystem::path& LastWritten() const { return m_lastWritten; }

private:
    void Append(const Step& step);
    // A change made between the steps (a driver setting a field) goes into the replay as it stood.
    void Sync(const ProgramState& state);
    void Finish(const ProgramState& state, MatchEnd how);
    void Write(const std::vector<uint8_t>& bytes);

    std::filesystem::path m_folder;
    net::BuildIdentity m_build;
    const Clock& m_clock;
    std::ostream& m_errors;
    int32_t m_keep = 0;
    Replay m_replay;
    VirtualClock m_shadowClock;
    std::optional<ProgramState> m_shadow;
    std::filesystem::path m_lastWritten;
};

}  // namespace zarvo::replay
