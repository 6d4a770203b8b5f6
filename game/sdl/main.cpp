// zarvo: the game. Shows its start-up form, then steps the program until it ends.
#define SDL_MAIN_HANDLED
#include "core/controls.h"
#include "core/game_program.h"
#include "common/install_paths.h"
#include "paced_step.h"
#include "program_folder.h"
#include "sdl_platform.h"

#include <SDL.h>

#include <iostream>

int main() {
    SDL_SetMainReady();
    try {
        const std::filesystem::path folder = zarvo::sdl::ProgramFolder();
        zarvo::sdl::SdlPlatform sdl({}, folder);
        // Without kestrum/ beside the program this is an installed copy: data, settings and log apart.
        if (zarvo::InstallPaths paths = zarvo::DecideInstallPaths(zarvo::SystemPathInputs(folder)); !paths.portable)
            sdl.platform.installed = std::move(paths);
        // Pads plugged in before the start are announced as the subsystem starts.
        sdl.controls.Start(zarvo::ExtraSettingsFile(sdl.platform).parent_path());
        zarvo::GameProgram program(sdl.platform);
        sdl.form.Show();
        while (!program.Ended()) zarvo::sdl::StepPaced(program, sdl);
        return program.ExitStatus();
    } catch (const zarvo::sdl::PlatformStartError& e) {
        std::cerr << "zarvo: " << e.what() << "\n";
        return 1;
    }
}
