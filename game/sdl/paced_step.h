// One step of the program on SDL, paced where nothing else paces it.
#pragma once

#include "core/game_program.h"
#include "sdl_platform.h"

namespace zarvo::sdl {

// The display's flip paces the frames while it is open; the wait for Exit, and frames without an open
// display, wait a little for an event first so they do not spin.
inline void StepPaced(GameProgram& program, SdlPlatform& sdl) {
    const ProgramPhase phase = program.Phase();
    if (phase == ProgramPhase::WaitingForExit || (phase == ProgramPhase::ScreenLoop && !sdl.window.FieldShown()))
        sdl.form.WaitForEvent();
    program.Step();
}

}  // namespace zarvo::sdl
