// The question goes through GLX_MESA_query_renderer on an X connection of the probe's own; the OpenGL library
// is loaded only if it is there, and stays loaded (unloading a driver is not safe).
#include "gl_probe.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace zarvo::sdl {

namespace {

// Asks the X server whether its OpenGL renderer is accelerated, on a second thread so that the
// caller can go on meanwhile. The constructor may start that thread, which writes the one shared
// answer; DrawsOnCpu joins it before reading, and that join is the only synchronisation. An empty
// answer means unknown, not accelerated.
constexpr int GlxRendererAccelerated = 0x8186;

std::optional<bool> AskServer() {
    void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!gl) return std::nullopt;
    using Extensions = const char* (*)(::Display*, int);
    using GetProc = void* (*)(const unsigned char*);
    using QueryInteger = int (*)(::Display*, int, int, int, unsigned int*);
    const auto extensions = reinterpret_cast<Extensions>(dlsym(gl, "glXQueryExtensionsString"));
    const auto getProc = reinterpret_cast<GetProc>(dlsym(gl, "glXGetProcAddressARB"));
    if (!extensions || !getProc) return std::nullopt;
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    std::optional<bool> answer;
    const int screen = DefaultScreen(display);
    const char* names = extensions(display, screen);
    const auto query = reinterpret_cast<QueryInteger>(
        getProc(reinterpret_cast<const unsigned char*>("glXQueryRendererIntegerMESA")));
    unsigned int accelerated = 0;
    // The name is looked up as well as the pointer, because glXGetProcAddressARB may return a
    // pointer even for a function that is not supported. A value of 0 answers true, 1 answers
    // false, and a failed query leaves the answer empty.
    if (names && std::strstr(names, "GLX_MESA_query_renderer") && query &&
        query(display, screen, 0, GlxRendererAccelerated, &accelerated))
        answer = accelerated == 0;
    XCloseDisplay(display);
    return answer;
}

}  // namespace

GlProbe::GlProbe() {
    const char* display = std::getenv("DISPLAY");
    const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!display || !*display || (driver && *driver && std::strcmp(driver, "x11") != 0)) return;
    m_thread = std::thread([this] { m_answer = AskServer(); });
}

GlProbe::~GlProbe() {
    // Destroying a joinable std::thread ends the program, so a probe that was never asked still
    // waits here.
    if (m_thread.joinable()) m_thread.join();
}

std::optional<bool> GlProbe::DrawsOnCpu() {
    if (m_thread.joinable()) m_thread.join();
    return m_answer;
}

}  // namespace zarvo::sdl
