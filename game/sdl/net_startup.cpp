// The network options and the handshake in the start-up form.
#include "net_startup.h"

#include "net/enet_transport.h"
#include "session/net_session.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <string_view>

namespace zarvo::sdl {

namespace {

std::optional<uint16_t> Port(std::string_view text) {
    unsigned value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || value == 0 || value > 65535) return {};
    return static_cast<uint16_t>(value);
}

enum class FormInput { None, Cancel };

// Takes the form's pending events: Exit or Escape cancel, the rest has nothing to act on yet.
FormInput TakeFormInput(SdlPlatform& sdl) {
    std::vector<InputEvent> events;
    sdl.events.TakePending(events);
    for (const InputEvent& e : events)
        if (e.kind == InputEvent::Kind::ExitClick || (e.kind == InputEvent::Kind::KeyDown && e.keyCode == KeyEscape))
            return FormInput::Cancel;
    return FormInput::None;
}

void ShowLine(SdlPlatform& sdl, const GameProgram& program, const std::string& line) {
    sdl.form.ShowLog(program.Log().Text() + line + "\r\n");
}

// The failure stays in the log box until the player presses Exit (or Escape).
HandshakeEnd ShowFailure(SdlPlatform& sdl, const GameProgram& program, const std::string& line) {
    std::cerr << "zarvo: " << line << "\n";
    ShowLine(sdl, program, line);
    sdl.form.ShowSystemPointer();
    while (TakeFormInput(sdl) != FormInput::Cancel) sdl.form.WaitForEvent();
    return HandshakeEnd::Failed;
}

// The largest texture the renderer takes: the biggest field this machine can hold.
void SetMaxField(SdlPlatform& sdl, net::NetSession& session) {
    SDL_RendererInfo info;
    if (sdl.window.Renderer() && SDL_GetRendererInfo(sdl.window.Renderer(), &info) == 0 && info.max_texture_width > 0 &&
        info.max_texture_height > 0)
        session.SetMaxField(static_cast<uint16_t>(std::min(info.max_texture_width, net::MaxFieldSide)),
                            static_cast<uint16_t>(std::min(info.max_texture_height, net::MaxFieldSide)));
}

}  // namespace

bool CodeWord(std::string_view word) {
    if (word.empty() || word.size() > net::MaxCodeText) return false;
    return std::all_of(word.begin(), word.end(), [](char c) { return c > 0x20 && c <= 0x7e; });
}

std::optional<NetOptions> ParseNetOptions(int argc, char** argv) {
    NetOptions options;
    if (argc == 1) return options;
    if (argc >= 4 && std::string_view(argv[argc - 2]) == "--code") {
        if (!CodeWord(argv[argc - 1])) return {};
        options.code = argv[argc - 1];
        argc -= 2;
    }
    const std::string_view first = argv[1];
    if (first == "--host" && argc <= 3) {
        options.host = true;
        if (argc == 3) {
            const auto port = Port(argv[2]);
            if (!port) return {};
            options.port = *port;
        }
        return options;
    }
    if (first == "--join" && argc == 3) {
        if (net::LooksLikeIPv6(argv[2])) {
            options.error = net::NoIPv6Line;
            return options;
        }
        const auto target = net::ParseJoinTarget(argv[2]);
        if (!target) return {};
        options.join = true;
        options.hostName = target->host;
        options.port = target->port;
        return options;
    }
    return {};
}

HandshakeEnd RunHandshake(const NetOptions& options, std::unique_ptr<net::Transport> listening, GameProgram& program,
                          SdlPlatform& sdl, std::unique_ptr<net::NetSession>& session) {
    std::unique_ptr<net::Transport> link = std::move(listening);
    std::string name = std::to_string(options.port);
    if (options.join) {
        name = options.hostName + ":" + std::to_string(options.port);
        sdl.form.ShowLog("Connecting to " + name + "...\r\n");
        sdl.form.RedrawIfNeeded();
        // A name is looked up here, before the wait for an answer starts.
        net::EnetTransport::Opened opened = net::EnetTransport::Connect({options.hostName, options.port});
        if (!opened.transport)
            return ShowFailure(sdl, program,
                               opened.error.starts_with("unknown host") ? opened.error : "Cannot reach " + name);
        link = std::move(opened.transport);
    }
    session = std::make_unique<net::NetSession>(options.host ? net::Side::Host : net::Side::Guest, std::move(link),
                                                sdl.platform.clock, std::cout, name);
    SetMaxField(sdl, *session);
    session->SetCode(options.code);
    if (options.host) session->SetAddresses(net::LocalAddresses());
    sdl.platform.session = session.get();
    if (options.host) {
        program.Step();
        if (program.Phase() != ProgramPhase::Pause) {
            sdl.platform.session = nullptr;
            session.reset();
            return HandshakeEnd::Playing;  // start-up failed: the program shows why and waits for Exit
        }
    }
    std::string shown = session->Status();
    ShowLine(sdl, program, shown);
    while (session->Handshake(0) == net::NetSession::Phase::Handshake) {
        if (TakeFormInput(sdl) == FormInput::Cancel) {
            session.reset();
            return HandshakeEnd::Cancelled;
        }
        // A refused guest's line for a while, then the waiting line again.
        if (session->Status() != shown) ShowLine(sdl, program, shown = session->Status());
        sdl.form.WaitForEvent();
    }
    if (session->CurrentPhase() != net::NetSession::Phase::Running) {
        const std::string line = session->FailureLine();
        sdl.platform.session = nullptr;
        return ShowFailure(sdl, program, line);
    }
    return HandshakeEnd::Playing;
}

}  // namespace zarvo::sdl
