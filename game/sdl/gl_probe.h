// Whether the X server's OpenGL draws on the CPU (Mesa's llvmpipe on a virtual X server, in a virtual machine,
// over remote desktop), asked without making an OpenGL context and beside SDL's own start.
#pragma once

#include <optional>
#include <thread>

namespace zarvo::sdl {

class GlProbe {
public:
    // Starts the question on a thread of its own when an X display is named; otherwise there is no answer.
    GlProbe();
    ~GlProbe();
    GlProbe(const GlProbe&) = delete;
    GlProbe& operator=(const GlProbe&) = delete;

    // Waits for the answer; nullopt when the OpenGL library cannot tell.
    std::optional<bool> DrawsOnCpu();

private:
    std::thread m_thread;
    std::optional<bool> m_answer;
};

}  // namespace zarvo::sdl
