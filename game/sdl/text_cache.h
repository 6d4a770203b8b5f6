// Rasterised text kept between frames, so text that stays the same is not rasterised again each frame.
#pragma once

#include "core/display.h"

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

namespace zarvo::sdl {

// A texture where frames are drawn by a renderer, a surface where they are drawn on surfaces.
struct TextImage {
    SDL_Texture* texture = nullptr;
    SDL_Surface* surface = nullptr;
    int width = 0, height = 0;
};

class TextCache {
public:
    // An entry not drawn during the last two frames is let go: changing numbers do not pile up.
    static constexpr uint64_t KeepFrames = 2;

    TextCache() = default;
    ~TextCache() { Clear(); }
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The cached image, marked as used in this frame; nullptr when there is none.
    const TextImage* Find(FontSource font, Colour colour, std::string_view text);
    // Takes ownership of `image`'s texture or surface.
    const TextImage& Add(FontSource font, Colour colour, std::string_view text, TextImage image);
    // A frame has been shown: forget what has not been drawn lately.
    void EndFrame();
    void Clear();

    size_t Size() const { return m_entries.size(); }

private:
    using Key = std::tuple<FontSource, Colour, std::string>;
    struct Entry {
        TextImage image;
        uint64_t lastFrame = 0;
    };
    std::map<Key, Entry, std::less<>> m_entries;
    uint64_t m_frame = 0;
};

}  // namespace zarvo::sdl
