// Start and stop of SDL and SDL_ttf.
#include "sdl_session.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

namespace zarvo::sdl {

SdlSession::SdlSession() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0)
        throw PlatformStartError(std::string("SDL could not start: ") + SDL_GetError());
    if (TTF_Init() != 0) {
        const std::string why = TTF_GetError();
        SDL_Quit();
        throw PlatformStartError("SDL_ttf could not start: " + why);
    }
}

SdlSession::~SdlSession() {
    TTF_Quit();
    SDL_Quit();
}

}  // namespace zarvo::sdl
