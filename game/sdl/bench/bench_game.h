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

// The start-up form as the game sees it, with a hook that runs before every frame of the screen loop.
class HookedWindow final : public Window {
public:
    explicit HookedWindow(StartupWindow& form) : m_form(form) {}
    std::function<void()> beforeFrame;

    void ShowLog(const std::string& text) override { m_form.ShowLog(text); }
    void SetStartupControlsVisible(bool visible) override { m_form.SetStartupControlsVisible(visible); }
    void HideSystemPointer() override { m_form.HideSystemPointer(); }
    void ShowSystemPointer() override { m_form.ShowSystemPointer(); }
    void Unload() override { m_form.Unload(); }
    void BeginFrame() override {
        m_form.BeginFrame();
        if (beforeFrame) beforeFrame();
    }
    void Idle() override { m_form.Idle(); }

private:
    StartupWindow& m_form;
};

enum class Keys { Sdl, HeldForAMatch };

// Everything of a game run; the SDL session starts when it is made and stops when it goes.
class BenchGame {
public:
    BenchGame(const std::filesystem::path& programFolder, Keys keys);
    ~BenchGame();

    SdlPlatform& Sdl() { return *m_sdl; }
    HookedWindow& Window() { return *m_window; }
    GameProgram& Program() { return *m_program; }
    // Runs the program until a hook throws; returns normally when it ends by itself.
    void Run();

private:
    std::unique_ptr<SdlPlatform> m_sdl;
    std::unique_ptr<HookedWindow> m_window;
    HeldKeys m_heldKeys;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<GameProgram> m_program;
};

// Process CPU time in seconds.
double ProcessCpuSeconds();

}  // namespace zarvo::sdl::bench
