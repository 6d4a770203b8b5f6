// The three font sources of the game window, and where their typeface files are found.
#pragma once

#include "core/display.h"

#include <SDL_ttf.h>

#include <filesystem>
#include <optional>

namespace zarvo::sdl {

// Bold text is drawn from the regular outlines made bold, unless the face has a bold file whose outlines are
// really bold. Wine's tahomabd.ttf is not one: it is marked bold, but its outlines are the regular ones and
// only its small bitmap sizes are bold, so it is never used.
struct FaceFiles {
    std::filesystem::path regular;
    // Empty: the regular outlines are emboldened.
    std::filesystem::path bold;
};

// Folder where Wine's Tahoma is installed; fontconfig does not look there.
inline constexpr const char* WineFontFolder = "/usr/share/wine/fonts";

// Tahoma's regular file in `folder` (file names compared without case), if it is there.
std::optional<FaceFiles> TahomaInFolder(const std::filesystem::path& folder);

// Tahoma from Wine's folder, then Tahoma through fontconfig, then DejaVu Sans with DejaVu Sans Bold through
// fontconfig.
std::optional<FaceFiles> FindGameFace();
// The stand-in for a machine without Tahoma.
std::optional<FaceFiles> DejaVuFace();

// `face` at `points` and 96 dots per inch, bold or regular as the game draws it; nothing if it cannot be opened.
TTF_Font* OpenGameFont(const FaceFiles& face, int points, bool bold);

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
