// Setting up the real program for the benchmarks.
#include "bench_game.h"

#include "paced_step.h"

#include <SDL.h>

#include <ctime>
#include <fstream>
#include <random>

namespace zarvo::sdl::bench {

// Sets up and steps the real game for measuring. BenchFolder makes a temporary program folder with
// the shipped data and fixed settings. BenchGame builds the SDL platform on a given folder, then a
// Platform that may have its keyboard swapped, then the program, which Run steps until it ends or
// the caller stops it.
BenchFolder::BenchFolder() {
    std::random_device rd;
    m_path = std::filesystem::temp_directory_path() / ("zarvo-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(m_path);
    std::filesystem::copy(ZARVO_KESTRUM_DIR, m_path / "kestrum", std::filesystem::copy_options::recursive);
    // Written after the copy, so that it replaces any settings file that came with the shipped
    // data.
    std::ofstream(m_path / "kestrum" / "config.cfg", std::ios::binary | std::ios::trunc)
        << "[Screen]\r\ndispX = 1024\r\ndispY = 768\r\ndispCols = 32\r\n\r\n"
           "[Game]\r\nBouncing = 1\r\nTimeLimit = 5\r\nFragLimit = 10\r\nSpeedLimit = 20\r\n\r\n"
           "[Main]\r\ncursor = TRUE\r\n";
}

BenchFolder::~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

namespace {
PlatformOptions SoftwareOnDummy() {
    // Both hints must be set before SDL's video starts; this function is called for an argument of
    // SdlPlatform's constructor, so they are in time.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    return PlatformOptions{RendererChoice::Software, FlipPacing::None};
}
}  // namespace

BenchGame::BenchGame(const std::filesystem::path& programFolder, Keys keys) {
    m_sdl = std::make_unique<SdlPlatform>(SoftwareOnDummy(), programFolder);
    // Both players hold a key the whole match, so the balls and the overlay's numbers keep changing.
    m_heldKeys.held[Scan::Right] = KeyHeld;
    m_heldKeys.held[Scan::Down] = KeyHeld;
    m_heldKeys.held[Scan::A] = KeyHeld;
    KeyboardDevice& keyboard = keys == Keys::Sdl ? static_cast<KeyboardDevice&>(m_sdl->keyboard) : m_heldKeys;
    const Platform& p = m_sdl->platform;
    m_platform = std::make_unique<Platform>(
        Platform{p.clock, p.events, p.form, p.display, keyboard, p.programFolder, p.decimalSeparator});
    m_program = std::make_unique<GameProgram>(*m_platform);
}

BenchGame::~BenchGame() {
    // Taken down in reverse of building, as the program runs on the platform, which is made from
    // parts of m_sdl.
    m_program.reset();
    m_platform.reset();
    m_sdl.reset();
}

void BenchGame::Run(const std::function<bool()>& beforeFrame) {
    m_sdl->form.Show();
    while (!m_program->Ended()) {
        // Phases outside the screen loop are stepped without asking, and a stop returns before the
        // step, leaving the program unended.
        if (m_program->Phase() == ProgramPhase::ScreenLoop && !beforeFrame()) return;
        StepPaced(*m_program, *m_sdl);
    }
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace zarvo::sdl::bench
