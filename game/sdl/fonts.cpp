// Finding Tahoma (or a stand-in) and opening it at the three sizes the game draws with.
#include "fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace zarvo::sdl {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Looks in the folder itself, not below it. `lowerName` must already be lower case, since only the
// file's name is lowered.
std::filesystem::path FileNamed(const std::filesystem::path& folder, const std::string& lowerName) {
    std::error_code ec;
    // The error_code forms keep a missing or unreadable folder from throwing; the loop ends and
    // the path comes back empty.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && Lower(it->path().filename().string()) == lowerName) return it->path();
    return {};
}

// The file fontconfig gives for `pattern`, only when its family really is `family`: fontconfig always
// answers with something.
std::filesystem::path FontconfigFile(const char* pattern, const char* family) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return {};
    // fontconfig expects both substitutions before the match: the configuration's rules first,
    // then defaults for what is still unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    std::filesystem::path file;
    // Both strings belong to `match`, so the path is copied into `file` before the pattern is
    // destroyed.
    FcChar8* foundFamily = nullptr;
    FcChar8* foundFile = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &foundFamily) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &foundFile) == FcResultMatch &&
        Lower(reinterpret_cast<const char*>(foundFamily)) == Lower(family))
        file = reinterpret_cast<const char*>(foundFile);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
    return file;
}

// A regular file is required, a bold one optional. With a null `boldFamilyPattern`, or when the
// bold lookup lands in another family, `bold` stays empty and OpenGameFont emboldens the regular
// outlines.
std::optional<FaceFiles> FromFontconfig(const char* family, const char* boldFamilyPattern) {
    const std::string regularPattern = std::string(family) + ":weight=regular";
    FaceFiles face;
    face.regular = FontconfigFile(regularPattern.c_str(), family);
    if (face.regular.empty()) return std::nullopt;
    if (boldFamilyPattern) {
        std::filesystem::path bold = FontconfigFile(boldFamilyPattern, family);
        // fontconfig answers with the regular file when there is no bold one.
        if (bold != face.regular) face.bold = std::move(bold);
    }
    return face;
}

TTF_Font* Open(const std::filesystem::path& file, int points, bool embolden) {
    if (file.empty()) return nullptr;
    // At 96 dots per inch a point is 96/72 pixel, so 72, 36 and 9 points become 96, 48 and 12
    // pixels.
    TTF_Font* font = TTF_OpenFontDPI(file.c_str(), points, 96, 96);
    if (font && embolden) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    return font;
}

}  // namespace

std::optional<FaceFiles> TahomaInFolder(const std::filesystem::path& folder) {
    FaceFiles face;
    face.regular = FileNamed(folder, "tahoma.ttf");
    if (face.regular.empty()) return std::nullopt;
    return face;
}

// fontconfig is started only when Wine's folder has no Tahoma. DejaVuFace calls FcInit again,
// which does nothing once the configuration is loaded.
std::optional<FaceFiles> FindGameFace() {
    if (auto wine = TahomaInFolder(WineFontFolder)) return wine;
    if (!FcInit()) return std::nullopt;
    // No bold pattern is passed, so Tahoma found this way is emboldened just like Wine's.
    if (auto tahoma = FromFontconfig("Tahoma", nullptr)) return tahoma;
    return DejaVuFace();
}

std::optional<FaceFiles> DejaVuFace() {
    if (!FcInit()) return std::nullopt;
    return FromFontconfig("DejaVu Sans", "DejaVu Sans:bold");
}

// A bold file that fails to open is not the end: the regular one is then opened and emboldened.
// The caller owns the font and must close it.
TTF_Font* OpenGameFont(const FaceFiles& face, int points, bool bold) {
    if (!bold) return Open(face.regular, points, false);
    if (!face.bold.empty())
        if (TTF_Font* font = Open(face.bold, points, false)) return font;
    return Open(face.regular, points, true);
}

// Each font is opened on its own, so one failure leaves the others usable; without a face all
// three stay null.
FontSet::FontSet(const std::optional<FaceFiles>& face) {
    if (!face) return;
    m_window = OpenGameFont(*face, 72, true);
    m_label = OpenGameFont(*face, 36, true);
    m_debug = OpenGameFont(*face, 9, false);
}

// SDL_ttf must still be running here, so a FontSet has to be gone before TTF_Quit.
FontSet::~FontSet() {
    for (TTF_Font* f : {m_window, m_label, m_debug})
        if (f) TTF_CloseFont(f);
}

// The set keeps ownership, so the pointer is good only as long as the set lives. Callers must
// expect null for a font that did not open.
TTF_Font* FontSet::Get(FontSource source) const {
    switch (source) {
        case FontSource::Window: return m_window;
        case FontSource::Label: return m_label;
        case FontSource::Debug: return m_debug;
    }
    return nullptr;
}

}  // namespace zarvo::sdl
