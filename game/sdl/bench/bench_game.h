// The real game program on SDL's dummy video driver and software renderer, with a hook before each frame.
#pragma once

#include "core/game_program.h"
#include "sdl_platform.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace zarvo::sdl::bench {

// A program folder of its own, with the shipped data and a 1024 x 768 x 32 settings file.
class BenchFolder {
public:
    BenchFolder();
    ~BenchFolder();
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

enum class Keys { Sdl, HeldForAMatch };

// Everything of a game run; the SDL session starts when it is made and stops when it goes.
class BenchGame {
public:
    BenchGame(const std::filesystem::path& programFolder, Keys keys);
    ~BenchGame();

    SdlPlatform& Sdl() { return *m_sdl; }
    GameProgram& Program() { return *m_program; }
    // Shows the form and steps the program until it ends or `beforeFrame`, asked before every frame of the
    // screen loop, says to stop.
    void Run(const std::function<bool()>& beforeFrame);

private:
    std::unique_ptr<SdlPlatform> m_sdl;
    HeldKeys m_heldKeys;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<GameProgram> m_program;
};

// Process CPU time in seconds.
double ProcessCpuSeconds();

}  // namespace zarvo::sdl::bench
