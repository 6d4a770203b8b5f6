// The headless driver: a script of frames, keys, mouse events and queries run against the real program.
#pragma once

#include "core/clock.h"
#include "core/events.h"
#include "core/game_program.h"
#include "core/keyboard_device.h"
#include "core/sound.h"
#include "core/startup_form.h"
#include "recording_display.h"
#include "session_pacer.h"
#include "session_recorder.h"
#include "net/transport.h"
#include "replay/replay_recorder.h"
#include "sim_pads.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarvo::net {
class LinkShaper;
}  // namespace zarvo::net

namespace zarvo::sim {

struct Command {
    int line = 0;
    std::string name;
    std::vector<std::string> args;
};

// A script line that cannot be run; names its line.
class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& why) : std::runtime_error("line " + std::to_string(line) + ": " + why) {}
};

// Parses and checks every line before anything runs. `keys` takes the ten keys of the shared keyboard by
// name; with `anyKeyName` (a copy with its own zarvo.cfg, where keys may be rebound) any SDL scancode name.
std::vector<Command> ParseScript(std::istream& in, bool anyKeyName = false);

// The start-up form of the driver: it shows nothing and keeps what a query may ask about.
class SimForm final : public StartupForm {
public:
    void ShowLog(const std::string&) override {}
    void SetStartupControlsVisible(bool visible) override { startupControlsVisible = visible; }
    void HideSystemPointer() override { systemPointerHidden = true; }
    void ShowSystemPointer() override { systemPointerHidden = false; }
    void Unload() override {}

    bool startupControlsVisible = true;
    bool systemPointerHidden = false;
};

class ScriptRunner {
public:
    ScriptRunner(std::vector<Command> script, std::ostream& out);
    ~ScriptRunner();

    // Runs the program from its activation until it ends or the script runs out. Returns the exit status.
    int Run(const std::filesystem::path& programFolder);

    // For two drivers in one process: the session's link instead of ENet's, and the time both share.
    void UseLink(std::unique_ptr<net::Transport> link, SessionPacer& pacer);

private:
    // A frame (or a pass of the wait for Exit) is about to run: runs script lines until one asks for a
    // frame, then moves the clock on. False when the script has run out first.
    bool NextFrame();
    void Execute(const Command& c);
    void RunRest();
    // A session: the transport, the handshake (before or after the program has read its settings, by
    // side), and the clock following real time from here on. False when no session came about.
    bool OpenSession(const std::filesystem::path& programFolder);
    bool Handshake(GameProgram& program);
    // A netlink after the first frame changes the link then: the link is shaped from the start.
    bool LinkChangesLater() const;

    struct NetPlan {
        bool wanted = false;
        bool host = false;
        std::string target;  // port, or HOST:PORT
        int32_t delayMs = 0;
        int32_t lossPercent = 0;
        int32_t jitterMs = 0;
        std::optional<int32_t> inputDelay;  // netdelay, as --delay
        std::optional<std::string> version;
        uint32_t faultAt = 0;
        std::string code;
        int64_t hostWaitMs = 60000;
        bool shaped = false;
    };

    std::vector<Command> m_script;
    size_t m_next = 0;
    std::ostream& m_out;
    int64_t m_periodMs = 16;
    int64_t m_framesLeft = 0;
    bool m_programEnded = false;

    VirtualClock m_clock;
    QueuedEvents m_events;
    HeldKeys m_keyboard;
    RecordingDisplay m_display;
    SimForm m_form;
    SimControls m_controls;
    // Always opens: the headless game hears everything, and says so only when `sounds` asks.
    RecordingSound m_sound;
    std::unique_ptr<replay::ReplayRecorder> m_replays;
    int m_exitStatus = 0;
    GameProgram* m_program = nullptr;

    NetPlan m_net;
    // The recorder outlives the session it watches, and the session the program.
    SessionRecorder m_recorder{m_clock};
    std::unique_ptr<net::NetSession> m_session;
    // The session once its handshake has succeeded; a host whose start-up failed plays none.
    net::NetSession* m_playing = nullptr;
    // The session's shaped link, which it owns: only while the session runs.
    net::LinkShaper* m_shaper = nullptr;
    std::optional<int64_t> m_ticksTarget;
    // Where the last `ticks` ended, while no `frames` came after it.
    std::optional<int64_t> m_ticksChain;
    RealTimePacer m_realTime;
    SessionPacer* m_pacer = &m_realTime;
    std::unique_ptr<net::Transport> m_givenLink;
};

}  // namespace zarvo::sim
