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

// The whole text must be a decimal number from 1 to 65535. Parsing stops at the first character
// that is no digit, so the end check turns away "80x", and "70000" fits the wider type but fails
// the range check before the narrowing cast.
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
    // The first cancel ends the search, and whatever came after it in the batch is dropped with
    // the local vector.
    for (const InputEvent& e : events)
        if (e.kind == InputEvent::Kind::ExitClick || (e.kind == InputEvent::Kind::KeyDown && e.keyCode == KeyEscape))
            return FormInput::Cancel;
    return FormInput::None;
}

}  // namespace

bool CodeWord(std::string_view word) {
    if (word.empty() || word.size() > net::MaxCodeText) return false;
    // Blank and DEL fall outside the range, as do the bytes of non-ASCII text, whether char is
    // signed or not.
    return std::all_of(word.begin(), word.end(), [](char c) { return c > 0x20 && c <= 0x7e; });
}

// Takes option pairs off the end until only the host or join part is left: `--join h --delay 3
// --code x` goes from argc 7 to 5 to 3.
std::optional<NetOptions> ParseNetOptions(int argc, char** argv) {
    NetOptions options;
    if (argc == 1) return options;
    bool coded = false;
    while (argc >= 4) {
        const std::string_view option = argv[argc - 2], value = argv[argc - 1];
        // A repeated option ends the loop with argc still above 3, which neither form below
        // accepts.
        if (option == "--code" && !coded) {
            if (!CodeWord(value)) return {};
            options.code = value;
            coded = true;
        } else if (option == "--delay" && !options.delay) {
            int32_t delay = -1;
            const auto res = std::from_chars(value.data(), value.data() + value.size(), delay);
            if (res.ec != std::errc() || res.ptr != value.data() + value.size() || delay < net::MinInputDelay ||
                delay > net::MaxDelay)
                return {};
            options.delay = delay;
        } else {
            break;
        }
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
        // Asked before the target is parsed, so that the player gets the reason instead of the
        // usage text.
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

void FormHandshakeWait::Show(const std::string& status) {
    // The status is joined to a copy, so the program's own log never gathers these lines.
    m_sdl.form.ShowLog(m_program.Log().Text() + status + "\r\n");
}

bool FormHandshakeWait::GivenUp() { return TakeFormInput(m_sdl) == FormInput::Cancel; }

void FormHandshakeWait::Pause() { m_sdl.form.WaitForEvent(); }

// Returns only after a cancel; one already pending ends it without a wait.
void ShowNetFailure(SdlPlatform& sdl, const std::string& logText, const std::string& line) {
    std::cerr << "zarvo: " << line << "\n";
    sdl.form.ShowLog(logText + line + "\r\n");
    sdl.form.ShowSystemPointer();
    while (TakeFormInput(sdl) != FormInput::Cancel) sdl.form.WaitForEvent();
}

// Without a renderer or positive limits the session keeps its own maximum. The cap comes before
// the cast, as 65536 would wrap to 0.
void SetMaxField(SdlPlatform& sdl, net::NetSession& session) {
    SDL_RendererInfo info;
    if (sdl.window.Renderer() && SDL_GetRendererInfo(sdl.window.Renderer(), &info) == 0 && info.max_texture_width > 0 &&
        info.max_texture_height > 0)
        session.SetMaxField(static_cast<uint16_t>(std::min(info.max_texture_width, net::MaxFieldSide)),
                            static_cast<uint16_t>(std::min(info.max_texture_height, net::MaxFieldSide)));
}

}  // namespace zarvo::sdl
