// Questions to the window's X server, asked on SDL's own connection to it.
#include "x_server.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <initializer_list>

namespace zarvo::sdl {

namespace {

// Answers questions about the X server over the connection SDL already holds, which stays SDL's to
// close. Both public checks get the display from X11Display and return false when it is null, so
// off X11 neither reports anything missing.
Display* X11Display(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

}  // namespace

bool NoWindowManager(SDL_Window* window) {
    Display* display = X11Display(window);
    if (!display) return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return true;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data);
    // A missing property still gives Success, with type None, so the type and count are tested
    // too.
    const bool announced = status == Success && type == XA_WINDOW && count == 1 && data;
    if (data) XFree(data);
    return !announced;
}

bool XServerWithoutGpu(SDL_Window* window) {
    Display* display = X11Display(window);
    if (!display) return false;
    // One extension present is enough to return false; true needs all three absent.
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (XQueryExtension(display, extension, &opcode, &event, &error)) return false;
    }
    return true;
}

}  // namespace zarvo::sdl
