// The folder that holds the running program, where kestrum/ and Debug.txt live.
#pragma once

#include <filesystem>

namespace zarvo::sdl {

// Taken from the executable's own location, never from the working directory or the environment.
// No trailing separator; empty when the system cannot say.
std::filesystem::path ProgramFolder();

}  // namespace zarvo::sdl
