// The text cache: lookups by font, colour and text; eviction by age in frames.
#include "text_cache.h"

namespace zarvo::sdl {

namespace {
// Keeps text images by font, colour and text, and frees those that go unused. Find and Add stamp
// an entry with the current frame number; EndFrame drops stale entries and then advances the
// number. Entries own their texture or surface, released on replacement, expiry or Clear.
void Release(const TextImage& image) {
    if (image.texture) SDL_DestroyTexture(image.texture);
    SDL_FreeSurface(image.surface);
}
}  // namespace

const TextImage* TextCache::Find(FontSource font, Colour colour, std::string_view text) {
    const auto it = m_entries.find(Key{font, colour, std::string(text)});
    if (it == m_entries.end()) return nullptr;
    it->second.lastFrame = m_frame;
    return &it->second.image;
}

const TextImage& TextCache::Add(FontSource font, Colour colour, std::string_view text, TextImage image) {
    auto [it, inserted] = m_entries.try_emplace(Key{font, colour, std::string(text)});
    if (!inserted) Release(it->second.image);
    it->second = Entry{image, m_frame};
    return it->second.image;
}

void TextCache::EndFrame() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // An entry last used in frame 5 outlives the ends of frames 5 and 6 and goes at the end of
        // 7.
        if (m_frame - it->second.lastFrame >= KeepFrames) {
            Release(it->second.image);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    ++m_frame;
}

void TextCache::Clear() {
    for (auto& [key, entry] : m_entries) Release(entry.image);
    m_entries.clear();
}

}  // namespace zarvo::sdl
