// What the replay scenarios share: the files a program folder kept, and the shared fields of two states.
#pragma once

#include "json_value.h"
#include "sim_harness.h"

#include "net/build_identity.h"
#include "replay/replay_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace zarvo::test {

inline std::vector<std::filesystem::path> KeptReplays(const ProgramFolder& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder.Path() / "kestrum" / "replays", ec))
        if (e.path().extension() == ".zrp") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

struct StepCounts {
    int moves = 0, clocks = 0, states = 0;
};

// What a kept replay holds, step by step; all zero when it is not one.
inline StepCounts CountSteps(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const replay::ReplayRead read = replay::DecodeReplay(bytes, net::ThisBuild());
    StepCounts n;
    if (!read.replay) return n;
    replay::Step step;
    for (std::size_t at = 0; replay::ReadStep(read.replay->steps, at, step);) {
        n.moves += step.kind == replay::StepKind::Move;
        n.clocks += step.kind == replay::StepKind::Clock;
        n.states += step.kind == replay::StepKind::State;
    }
    return n;
}

// Every shared field, as `state` or `netstate` prints it; a match that runs is GameState 4 or `playing`.
inline void ExpectSameSharedFields(const JsonValue& expected, const JsonValue& actual) {
    const auto playing = [](const JsonValue& s) {
        return s.fields.contains("playing") ? s.Flag("playing") : s.Num("GameState") == 4;
    };
    EXPECT_EQ(playing(expected), playing(actual));
    for (const char* f : {"MatchResult", "TimeToDrop", "LastHitter", "ElapsedSeconds", "dispX", "dispY", "Bouncing",
                          "TimeLimit", "FragLimit", "SpeedLimit"})
        EXPECT_EQ(expected.Num(f), actual.Num(f)) << f;
    for (const char* f : {"DropPending", "tmrMove", "tmrTimeLimit"}) EXPECT_EQ(expected.Flag(f), actual.Flag(f)) << f;
    for (int p = 0; p < 2; ++p)
        for (const char* f : {"X", "Y", "MX", "MY", "Score"}) {
            const std::string path = "Players." + std::to_string(p) + "." + f;
            EXPECT_EQ(expected.Num(path), actual.Num(path)) << path;
        }
    for (int p = 0; p < 2; ++p) {
        const std::string path = "Players." + std::to_string(p) + ".Active";
        EXPECT_EQ(expected.Flag(path), actual.Flag(path)) << path;
    }
}

}  // namespace zarvo::test
