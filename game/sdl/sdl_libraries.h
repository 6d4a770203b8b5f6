// SDL's video and SDL_ttf, up for the life of the program.
#pragma once

#include <stdexcept>

namespace zarvo::sdl {

// Raised when the platform itself cannot start; nothing of the game can be shown then.
class PlatformStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SdlLibraries {
public:
    SdlLibraries();
    ~SdlLibraries();
    SdlLibraries(const SdlLibraries&) = delete;
    SdlLibraries& operator=(const SdlLibraries&) = delete;
};

}  // namespace zarvo::sdl
