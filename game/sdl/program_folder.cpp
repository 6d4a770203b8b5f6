// Program folder from the kernel's link to the executable, with SDL's answer as the second opinion.
#include "program_folder.h"

#include <SDL_filesystem.h>
#include <SDL_stdinc.h>

#include <system_error>

namespace zarvo::sdl {

namespace {

std::filesystem::path WithoutTrailingSeparator(std::filesystem::path p) {
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.is_absolute()) return WithoutTrailingSeparator(exe.parent_path());
    if (char* base = SDL_GetBasePath()) {
        std::filesystem::path folder = base;
        SDL_free(base);
        return WithoutTrailingSeparator(folder);
    }
    return {};
}

}  // namespace zarvo::sdl
