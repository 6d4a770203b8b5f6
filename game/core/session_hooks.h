// What a network session may take over in the program. Outside a session nothing is attached and the
// program runs on its own timers; inside one the session runs the ticks on the shared timeline instead.
#pragma once

#include "key_codes.h"
#include "match_recorder.h"

#include <cstdint>
#include <string>

namespace zarvo {

struct DrawContext;
struct MatchState;
struct MenuAction;
struct ProgramState;
struct TickResult;

// This machine's controls as the program applies them to a tick of its own.
class LocalControls {
public:
    virtual ~LocalControls() = default;

    // The key state a local tick reads: the keyboard remapped, then the pads merged in. Throws GameError
    // when the keyboard cannot be read.
    virtual KeyState LocalKeys() = 0;
    // The local player's ball hit a wall: every local pad steers that ball, so each one rumbles.
    virtual void LocalWallHit() = 0;
    // A shared tick ran, or the match closed outside one: both balls are heard here as in a local tick.
    virtual void TickEffects(uint32_t tick, const TickResult& result, const MatchState& match) = 0;
    virtual void MatchEndEffect(uint32_t tick, const MatchState& match) = 0;
    // Where a shared step of the match is kept as a local one is; none: matches are not kept.
    virtual MatchRecorder* Recorder() { return nullptr; }
};

class SessionHooks {
public:
    virtual ~SessionHooks() = default;

    // True while the session runs the ticks: the program's own timers then leave them alone.
    virtual bool RunsTicks() const = 0;
    // The settings were read: the host's field and match settings replace them on the guest.
    virtual void SettingsLoaded(MatchState& match) = 0;
    // The field the back buffer opens at, when the session sets it; false to read it from the settings.
    virtual bool Field(int32_t& width, int32_t& height) const = 0;
    // A menu action is about to be carried out; true when the session took it over instead.
    virtual bool TakeAction(const MenuAction& action, ProgramState& state) = 0;
    // A close of the match that is not Escape's (a pad's Start); true when the session took it over.
    virtual bool TakeClose(ProgramState& state) = 0;
    // The frame's network work and the ticks due on the shared timeline.
    virtual void Frame(ProgramState& state, LocalControls& controls) = 0;
    // What follows the frame-rate text ("  delay 2"), and what the session draws over the frame.
    virtual std::string FrameRateSuffix() const = 0;
    virtual void DrawOver(DrawContext& ctx) = 0;
    // The program ends: the other side is told so.
    virtual void ProgramEnds(ProgramState& state) = 0;
};

}  // namespace zarvo
