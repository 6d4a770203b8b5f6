// The network options of the command line and the session's handshake shown in the start-up form.
#pragma once

#include "core/game_program.h"
#include "net/transport.h"
#include "session/session_start.h"
#include "sdl_platform.h"

#include <memory>
#include <optional>
#include <string>

namespace zarvo::sdl {

struct NetOptions {
    bool host = false;
    bool join = false;
    uint16_t port = net::DefaultPort;
    std::string hostName;          // --join
    std::string code;              // --code, empty for none
    std::optional<int32_t> delay;  // --delay: a rollback session's input delay
    // Set when the line is well formed but cannot be followed ("IPv6 is not supported").
    std::string error;
};

// Nothing when the command line is not one of: nothing, --host [PORT], --join HOST[:PORT], either of the
// last two followed by --code WORD (1 to 32 printable characters, no blank) and --delay N (0 to 10), each
// at most once and in either order.
std::optional<NetOptions> ParseNetOptions(int argc, char** argv);

// The handshake's wait in the start-up form: its log box says what the session waits for, Exit and Escape
// give up.
class FormHandshakeWait final : public net::HandshakeWait {
public:
    FormHandshakeWait(SdlPlatform& sdl, const GameProgram& program) : m_sdl(sdl), m_program(program) {}
    void Show(const std::string& status) override;
    bool GivenUp() override;
    void Pause() override;
    int ServiceMs() const override { return 0; }

private:
    SdlPlatform& m_sdl;
    const GameProgram& m_program;
};

// A failure stays shown in the log box until the player presses Exit (or Escape).
void ShowNetFailure(SdlPlatform& sdl, const std::string& logText, const std::string& line);

// The largest field this machine's renderer holds.
void SetMaxField(SdlPlatform& sdl, net::NetSession& session);

}  // namespace zarvo::sdl
