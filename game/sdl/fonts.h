// The three font sources of the game window, and where their typeface files are found.
#pragma once

#include "core/display.h"

#include <SDL_ttf.h>

#include <filesystem>
#include <optional>

namespace zarvo::sdl {

struct FaceFiles {
    std::filesystem::path regular;
    // Empty when the face has no bold file: the regular one is then emboldened.
    std::filesystem::path bold;
};

// Folder where Wine's Tahoma is installed; fontconfig does not look there.
inline constexpr const char* WineFontFolder = "/usr/share/wine/fonts";

// Tahoma from `folder` (file names compared without case), if its regular file is there.
std::optional<FaceFiles> TahomaInFolder(const std::filesystem::path& folder);

// Tahoma from Wine's folder, then Tahoma through fontconfig, then DejaVu Sans through fontconfig.
std::optional<FaceFiles> FindGameFace();

// Window font 72 pt bold, label font 36 pt bold, debug font 9 pt regular, all at 96 dots per inch.
// A font that could not be opened is absent; text in it then cannot be drawn.
class FontSet {
public:
    explicit FontSet(const std::optional<FaceFiles>& face);
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    TTF_Font* Get(FontSource source) const;

private:
    TTF_Font* m_window = nullptr;
    TTF_Font* m_label = nullptr;
    TTF_Font* m_debug = nullptr;
};

}  // namespace zarvo::sdl
