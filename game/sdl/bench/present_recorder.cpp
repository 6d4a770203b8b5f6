// Loaded with LD_PRELOAD into a program under measurement: records when its frames reach the screen without
// changing it. Whatever a program presents with (SDL_RenderPresent, SDL_UpdateWindowSurface or
// SDL_UpdateWindowSurfaceRects) is timed when the call returns; SDL's own inner calls do not pass through here.
// The movement tick reads the keyboard state once at its start, so that read marks a tick.
//
// The file that ZARVO_PRESENT_COUNTER names holds 64-bit numbers for the measuring script:
//   [0] the count of presented frames;
//   [1] the wall-clock time (CLOCK_REALTIME, ns) of the first frame presented on an output wider than the
//       start-up form, the first frame of the screen loop;
//   [2], [3], [4] the times of the last three presents of the form itself, newest first (the form presents once
//       per log line, so [3] - [4] spans the start-up pause, from the mode's log line to the keyboard's);
//   [5] the count of tick latencies recorded so far;
//   [8 + n % LatencySlots] the n-th latency: nanoseconds from a tick to the end of the first present after it.
#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int FormWidth = 417;
constexpr size_t Header = 8;
constexpr size_t LatencySlots = 8192;
constexpr size_t Slots = Header + LatencySlots;

uint64_t NowNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

struct Record {
    std::atomic<uint64_t>* slots = nullptr;
    // Monotonic time of the last tick not yet followed by a present; 0 when there is none.
    uint64_t pendingTick = 0;
};

Record& TheRecord() {
    static Record record = [] {
        Record r;
        const char* path = std::getenv("ZARVO_PRESENT_COUNTER");
        if (!path) return r;
        const int fd = open(path, O_RDWR | O_CREAT, 0644);
        if (fd < 0) return r;
        if (ftruncate(fd, Slots * sizeof(uint64_t)) != 0) {
            close(fd);
            return r;
        }
        void* p = mmap(nullptr, Slots * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (p != MAP_FAILED) r.slots = static_cast<std::atomic<uint64_t>*>(p);
        return r;
    }();
    return record;
}

void Presented(int outputWidth) {
    const uint64_t done = NowNs(CLOCK_MONOTONIC);
    Record& r = TheRecord();
    if (!r.slots) return;
    r.slots[0].fetch_add(1, std::memory_order_relaxed);
    if (outputWidth > FormWidth) {
        if (r.slots[1].load(std::memory_order_relaxed) == 0) r.slots[1].store(NowNs(CLOCK_REALTIME));
    } else {
        r.slots[4].store(r.slots[3].load());
        r.slots[3].store(r.slots[2].load());
        r.slots[2].store(NowNs(CLOCK_REALTIME));
    }
    if (r.pendingTick != 0) {
        const uint64_t n = r.slots[5].load(std::memory_order_relaxed);
        r.slots[Header + n % LatencySlots].store(done - r.pendingTick, std::memory_order_relaxed);
        r.slots[5].store(n + 1, std::memory_order_release);
        r.pendingTick = 0;
    }
}

template <typename F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int WindowWidth(SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return w;
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    static const auto real = Real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    real(renderer);
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) w = 0;
    Presented(w);
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
    static const auto real = Real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    const int result = real(window);
    Presented(WindowWidth(window));
    return result;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static const auto real = Real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    const int result = real(window, rects, count);
    Presented(WindowWidth(window));
    return result;
}

// Only the first read after a present counts: a frame shows the first tick that ran before it.
extern "C" const Uint8* SDL_GetKeyboardState(int* numkeys) {
    static const auto real = Real<const Uint8* (*)(int*)>("SDL_GetKeyboardState");
    Record& r = TheRecord();
    if (r.slots && r.pendingTick == 0) r.pendingTick = NowNs(CLOCK_MONOTONIC);
    return real(numkeys);
}
