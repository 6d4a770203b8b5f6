// Loaded with LD_PRELOAD into a program under measurement: counts its presented frames without changing it.
// The file that ZARVO_PRESENT_COUNTER names holds five 64-bit numbers for the measuring script: [0] the count
// of presented frames; [1] the wall-clock time (CLOCK_REALTIME, ns) of the first frame presented on an output
// wider than the start-up form, the first frame of the screen loop; [2], [3], [4] the times of the last three
// presents of the form itself, newest first. The game's form presents once per log line, so [3] - [4] spans
// the start-up pause (from the mode's log line to the keyboard's).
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
constexpr size_t Slots = 5;

uint64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

std::atomic<uint64_t>* Counter() {
    static std::atomic<uint64_t>* counter = []() -> std::atomic<uint64_t>* {
        const char* path = std::getenv("ZARVO_PRESENT_COUNTER");
        if (!path) return nullptr;
        const int fd = open(path, O_RDWR | O_CREAT, 0644);
        if (fd < 0) return nullptr;
        if (ftruncate(fd, Slots * sizeof(uint64_t)) != 0) {
            close(fd);
            return nullptr;
        }
        void* p = mmap(nullptr, Slots * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return p == MAP_FAILED ? nullptr : static_cast<std::atomic<uint64_t>*>(p);
    }();
    return counter;
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static const auto real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    real(renderer);
    std::atomic<uint64_t>* counter = Counter();
    if (!counter) return;
    counter[0].fetch_add(1, std::memory_order_relaxed);
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return;
    if (w > FormWidth) {
        if (counter[1].load(std::memory_order_relaxed) == 0) counter[1].store(NowNs());
    } else {
        counter[4].store(counter[3].load());
        counter[3].store(counter[2].load());
        counter[2].store(NowNs());
    }
}
