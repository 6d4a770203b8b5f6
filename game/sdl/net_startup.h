// The network options of the command line and the session's handshake in the start-up form.
#pragma once

#include "core/game_program.h"
#include "net/transport.h"
#include "sdl_platform.h"

#include <memory>
#include <optional>
#include <string>

namespace zarvo::net {
class NetSession;
}

namespace zarvo::sdl {

struct NetOptions {
    bool host = false;
    bool join = false;
    uint16_t port = net::DefaultPort;
    std::string hostName;  // --join
    std::string code;      // --code, empty for none
    // Set when the line is well formed but cannot be followed ("IPv6 is not supported").
    std::string error;
};

// Nothing when the command line is not one of: nothing, --host [PORT], --join HOST[:PORT], either of the
// last two followed by --code WORD (1 to 32 printable characters, no blank).
std::optional<NetOptions> ParseNetOptions(int argc, char** argv);

enum class HandshakeEnd { Playing, Cancelled, Failed };

// Runs the handshake in the start-up form: its log box says what it waits for, Exit and Escape cancel, and
// a failure stays shown until Exit. The guest handshakes before the program reads its settings (the
// host's replace them), the host after (it sends what it read). `listening` is the host's bound port.
HandshakeEnd RunHandshake(const NetOptions& options, std::unique_ptr<net::Transport> listening, GameProgram& program,
                          SdlPlatform& sdl, std::unique_ptr<net::NetSession>& session);

}  // namespace zarvo::sdl
