// zarvo: the game. Shows its start-up form, then steps the program until it ends. `--host [PORT]` and
// `--join HOST[:PORT]` make it one of the two machines of a network session; `--replay FILE` shows a kept
// match.
#define SDL_MAIN_HANDLED
#include "common/install_paths.h"
#include "common/unfinished_save.h"
#include "core/controls.h"
#include "core/extra_settings.h"
#include "core/game_program.h"
#include "net/enet_transport.h"
#include "net_startup.h"
#include "paced_step.h"
#include "program_folder.h"
#include "replay/replay_playback.h"
#include "replay/replay_recorder.h"
#include "sdl_platform.h"
#include "net/build_identity.h"
#include "session/net_session.h"

#include <SDL.h>

#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    SDL_SetMainReady();
    const bool replaying = argc == 3 && std::string_view(argv[1]) == "--replay";
    const std::optional<zarvo::sdl::NetOptions> net =
        replaying ? zarvo::sdl::NetOptions{} : zarvo::sdl::ParseNetOptions(argc, argv);
    if (net && !net->error.empty()) {
        std::cerr << "zarvo: " << net->error << "\n";
        return 1;
    }
    if (!net) {
        std::cerr
            << "usage: zarvo [--host [PORT] | --join HOST[:PORT]] [--code WORD] [--delay N]\n       zarvo --replay FILE\n";
        return 2;
    }
    // A replay is read and checked whole before any window: one that is refused ends the program at once.
    zarvo::replay::ReplayRead replay;
    if (replaying) {
        replay = zarvo::replay::ReadReplayFile(argv[2], zarvo::net::ThisBuild());
        if (!replay.replay) {
            std::cerr << zarvo::replay::RefusalLine(argv[2], replay.reason) << "\n";
            return 1;
        }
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
        zarvo::RestoreUnfinishedSaves(zarvo::DecideInstallPaths(zarvo::SystemPathInputs(folder)), std::cerr, "zarvo");
        zarvo::sdl::SdlPlatform sdl({}, folder);
        // Without kestrum/ beside the program this is an installed copy: data, settings and log apart.
        if (zarvo::InstallPaths paths = zarvo::DecideInstallPaths(zarvo::SystemPathInputs(folder)); !paths.portable)
            sdl.platform.installed = std::move(paths);
        zarvo::replay::ReplayRecorder recorder(zarvo::replay::ReplayFolder(folder, sdl.platform.installed),
                                               zarvo::net::ThisBuild(), sdl.platform.clock, std::cerr);
        sdl.platform.recorder = &recorder;
        std::unique_ptr<zarvo::replay::ReplayPlayback> playback;
        if (replay.replay)
            playback = std::make_unique<zarvo::replay::ReplayPlayback>(std::move(*replay.replay), sdl.platform.clock);
        // Pads plugged in before the start are announced as the subsystem starts.
        sdl.controls.Start(zarvo::ExtraSettingsFile(sdl.platform).parent_path());
        sdl.form.Show();
        // The session is made before the program, which consults it from its first step, and outlives it.
        std::unique_ptr<zarvo::net::NetSession> session;
        if (net->host || net->join) {
            std::unique_ptr<zarvo::net::Transport> link = std::move(listening.transport);
            const zarvo::net::JoinTarget target{net->hostName, net->port};
            std::string name = std::to_string(net->port);
            if (net->join) {
                name = zarvo::net::PeerName(target);
                sdl.form.ShowLog("Connecting to " + name + "...\r\n");
                sdl.form.RedrawIfNeeded();
                zarvo::net::HostLink connected = zarvo::net::ConnectToHost(target);
                if (!connected.link) {
                    zarvo::sdl::ShowNetFailure(sdl, "", connected.failure);
                    return 1;
                }
                link = std::move(connected.link);
            }
            session =
                std::make_unique<zarvo::net::NetSession>(net->host ? zarvo::net::Side::Host : zarvo::net::Side::Guest,
                                                         std::move(link), sdl.platform.clock, std::cout, name);
            zarvo::sdl::SetMaxField(sdl, *session);
            session->SetCode(net->code);
            session->SetPlay(zarvo::net::NetPlayFrom(
                zarvo::LoadExtraSettings(zarvo::ExtraSettingsFile(sdl.platform)).Settings, net->delay));
            if (net->host) session->SetAddresses(zarvo::net::LocalAddresses());
        }
        zarvo::GameProgram program(sdl.platform, playback ? static_cast<zarvo::SessionHooks*>(playback.get())
                                                          : static_cast<zarvo::SessionHooks*>(session.get()));
        if (session) {
            zarvo::sdl::FormHandshakeWait wait(sdl, program);
            switch (zarvo::net::RunHandshake(*session, program, wait)) {
                case zarvo::net::HandshakeEnd::Playing:
                case zarvo::net::HandshakeEnd::StartupFailed: break;  // the program shows why and waits for Exit
                case zarvo::net::HandshakeEnd::GivenUp: return 0;
                case zarvo::net::HandshakeEnd::Failed:
                    zarvo::sdl::ShowNetFailure(sdl, program.Log().Text(), session->FailureLine());
                    return 1;
            }
        }
        while (!program.Ended()) zarvo::sdl::StepPaced(program, sdl);
        return program.ExitStatus();
    } catch (const zarvo::sdl::PlatformStartError& e) {
        std::cerr << "zarvo: " << e.what() << "\n";
        return 1;
    }
}
