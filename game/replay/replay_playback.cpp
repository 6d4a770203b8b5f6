// Playing a kept match back on the program's state, paced by the clock.
#include "replay_playback.h"

#include "core/menu.h"
#include "core/screens.h"

namespace zarvo::replay {

namespace {

// Replays a kept match by running its recorded steps on the program's state, from Frame. The first
// Frame puts the start state back and notes the time; from then on each unpaused frame runs the
// move ticks that are due by the clock, with the other steps between them. The end of the steps, a
// fresh Escape or a close request goes to Leave, which restores the recorded final state and sets
// m_done, so that the ticks are no longer taken over.
constexpr const char* PausedLine = "Paused";

bool EscapeDown(LocalControls& controls) {
    try {
        return IsDown(controls.LocalKeys(), Scan::Escape);
    } catch (const GameError&) {
        return false;
    }
}

}  // namespace

ReplayPlayback::ReplayPlayback(Replay replay, const Clock& clock)
    : m_replay(std::move(replay)), m_run(m_replay), m_clock(clock) {
    // SettingsLoaded and Field need the settings as plain match fields, so the start state is
    // unpacked on a scratch state, leaving the program's own untouched.
    VirtualClock scratchClock;
    ProgramState scratch(scratchClock);
    RestoreShared(scratch, m_replay.start);
    m_startMatch = scratch.match;
}

void ReplayPlayback::SettingsLoaded(MatchState& match) {
    match.dispX = m_startMatch.dispX;
    match.dispY = m_startMatch.dispY;
    match.Bouncing = m_startMatch.Bouncing;
    match.TimeLimit = m_startMatch.TimeLimit;
    match.FragLimit = m_startMatch.FragLimit;
    match.SpeedLimit = m_startMatch.SpeedLimit;
}

bool ReplayPlayback::Field(int32_t& width, int32_t& height) const {
    width = m_startMatch.dispX;
    height = m_startMatch.dispY;
    return true;
}

// The key's automatic repeats reach the menu as presses: the Escape that left the replay would quit the game.
bool ReplayPlayback::TakeAction(const MenuAction& action, ProgramState&) {
    return m_escapeHeldFromReplay && action.kind == MenuAction::Kind::LeaveLoop;
}

bool ReplayPlayback::TakeClose(ProgramState& state) {
    if (m_done) return false;
    Leave(state, nullptr);
    return true;
}

void ReplayPlayback::Frame(ProgramState& state, LocalControls& controls) {
    if (m_done) {
        // The hold ends the first time Escape is seen up, and a failed key read counts as up.
        if (m_escapeHeldFromReplay) m_escapeHeldFromReplay = EscapeDown(controls);
        return;
    }
    const int64_t now = m_clock.NowMs();
    if (!m_begun) {
        m_run.Begin(state);
        m_begun = true;
        m_startMs = now;
    }
    KeyState keys{};
    try {
        keys = controls.LocalKeys();
    } catch (const GameError&) {
        keys.fill(0);
    }
    // Each press acts once, and a key still held from before the replay does nothing.
    const bool space = IsDown(keys, Scan::Space), escape = IsDown(keys, Scan::Escape);
    // Both WasDown flags start true, so a key must be seen up once before it can count as a press.
    const bool spacePressed = space && !m_spaceWasDown, escapePressed = escape && !m_escapeWasDown;
    m_spaceWasDown = space;
    m_escapeWasDown = escape;
    if (escapePressed) return Leave(state, &controls);
    if (spacePressed) {
        // Moving the start by the pause's length makes a pause cost no ticks: started at 0, paused
        // at 900 and resumed at 2900, the start becomes 2000 and 31 ticks are due both times.
        if (m_paused) m_startMs += now - m_pausedAtMs;
        else m_pausedAtMs = now;
        m_paused = !m_paused;
    }
    if (m_paused) return;

    // The first tick is due at once: 0 to 29 ms give 1, 30 ms gives 2, 95 ms gives 4. A late frame
    // catches up in the loop below.
    const int64_t due = (now - m_startMs) / MoveIntervalMs + 1;
    while (!m_run.AtEnd() && m_run.MoveTicksRun() < due) {
        const auto ran = m_run.Next(state);
        if (!ran) break;
        if (ran->kind == StepKind::Move) controls.TickEffects(m_run.MoveTicksRun(), ran->result, state.match);
        else if (ran->closed) controls.MatchEndEffect(m_run.MoveTicksRun(), state.match);
    }
    if (m_run.AtEnd()) Leave(state, &controls);
}

// The menu names the result the match was kept with; a match cut off by the program's end closes here.
void ReplayPlayback::Leave(ProgramState& state, LocalControls* controls) {
    m_done = true;
    m_escapeHeldFromReplay = controls && m_escapeWasDown;
    m_paused = false;
    RestoreShared(state, m_replay.final);
    if (state.match.GameState == GameScreen::StatePlaying) {
        CloseMatch(state);
        if (controls) controls->MatchEndEffect(m_run.MoveTicksRun(), state.match);
    }
}

std::string ReplayPlayback::FrameRateSuffix() const { return m_done ? std::string() : "  replay"; }

void ReplayPlayback::DrawOver(DrawContext& ctx) {
    if (m_done || !m_paused) return;
    GuardedDisplay display(ctx.display);
    display.SetForeColor(FrameRateColour);
    display.SetFont(FontSource::Label);
    GuardedStep([&] {
        ctx.display.DrawText(CentredLabelX(ctx.display, ctx.match, PausedLine), ResultLineY(ctx.match), PausedLine);
    });
}

}  // namespace zarvo::replay
