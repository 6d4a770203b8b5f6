// The window-manager check on X11: the property every EWMH window manager keeps on the root window.
#include "window_manager.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zarvo::sdl {

// Asks the X root window whether a window manager has announced itself, and returns false wherever
// SDL is not running on X11.
bool NoWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    Display* display = info.info.x11.display;
    // True means look up only: None comes back if the name was never registered on this server, so
    // nobody can have set the property.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return true;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data);
    const bool announced = status == Success && type == XA_WINDOW && count == 1 && data;
    if (data) XFree(data);
    return !announced;
}

}  // namespace zarvo::sdl
