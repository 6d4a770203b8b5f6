// zarvo: the game. Shows its start-up form, then steps the program until it ends. `--host [PORT]` and
// `--join HOST[:PORT]` make it one of the two machines of a network session.
#define SDL_MAIN_HANDLED
#include "common/install_paths.h"
#include "core/controls.h"
#include "core/game_program.h"
#include "net/enet_transport.h"
#include "net_startup.h"
#include "paced_step.h"
#include "program_folder.h"
#include "sdl_platform.h"
#include "session/net_session.h"

#include <SDL.h>

#include <iostream>

int main(int argc, char** argv) {
    SDL_SetMainReady();
    const std::optional<zarvo::sdl::NetOptions> net = zarvo::sdl::ParseNetOptions(argc, argv);
    if (net && !net->error.empty()) {
        std::cerr << "zarvo: " << net->error << "\n";
        return 1;
    }
    if (!net) {
        std::cerr << "usage: zarvo [--host [PORT] | --join HOST[:PORT]] [--code WORD]\n";
        return 2;
    }
    // The host's port is bound before any window opens, so that a taken port ends the program at once.
    zarvo::net::EnetTransport::Opened listening;
    if (net->host) {
        listening = zarvo::net::EnetTransport::Listen(net->port);
        if (!listening.transport) {
            std::cerr << zarvo::net::CannotListenLine(net->port, listening.error) << "\n";
            return 1;
        }
    }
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
        std::unique_ptr<zarvo::net::NetSession> session;
        if (net->host || net->join) {
            const zarvo::sdl::HandshakeEnd end =
                zarvo::sdl::RunHandshake(*net, std::move(listening.transport), program, sdl, session);
            if (end != zarvo::sdl::HandshakeEnd::Playing) return end == zarvo::sdl::HandshakeEnd::Cancelled ? 0 : 1;
        }
        while (!program.Ended()) zarvo::sdl::StepPaced(program, sdl);
        // Exit or the fifth button: the other machine is told before the link goes.
        if (session) program.Override([&](zarvo::ProgramState& state) { session->ProgramEnds(state); });
        return program.ExitStatus();
    } catch (const zarvo::sdl::PlatformStartError& e) {
        std::cerr << "zarvo: " << e.what() << "\n";
        return 1;
    }
}
