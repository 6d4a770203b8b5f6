// Assembly of the SDL services into the one list the game program is given.
#include "sdl_platform.h"

#include "user_locale.h"

namespace zarvo::sdl {

SdlPlatform::SdlPlatform(const PlatformOptions& options, std::filesystem::path programFolder)
    : fonts(FindGameFace()),
      window(options.renderer),
      form(window, fonts),
      display(window, fonts, options.pacing),
      shown(display, window, options.pacing),
      controls(display),
      events(window, form),
      platform{clock, events, form, shown, keyboard, std::move(programFolder), UserDecimalSeparator()} {
    events.SetControls(&controls);
    platform.controls = &controls;
    platform.sound = &sound;
}

}  // namespace zarvo::sdl
