// The real zarvo run as a child process from a program folder of its own, for what only the whole program
// shows: its exit on start-up, its messages on standard error, its peak memory.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarvo::sdl::test {

// A folder with a copy of the game beside its data (the shipped kestrum folder and its settings).
void MakeGameFolder(const std::filesystem::path& folder);

struct GameRun {
    bool exited = false;  // ended by itself, before it was told to stop
    int status = -1;      // exit status, or -1 when ended by a signal
    std::string errors;   // standard error
    long peakKib = 0;     // peak resident memory in KiB
};

// Environment changes for the child: a value sets the variable, nothing removes it.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs the game from `folder` until it ends, or until `stopOnError` shows on its standard error or `limit`
// has passed; then asks it to quit (SIGTERM, as closing the window would) and waits for it.
GameRun RunGame(const std::filesystem::path& folder, const EnvChanges& env, const std::string& stopOnError,
                std::chrono::milliseconds limit);

}  // namespace zarvo::sdl::test
