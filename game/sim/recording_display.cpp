// Recording display: the same refusals and blit rules as the real one, with every operation written down.
#include "recording_display.h"

#include "core/display_mode.h"
#include "core/sprite_check.h"
#include "json.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace zarvo::sim {

namespace {

// Stands in for a screen by keeping a list of JSON texts, one for each drawing operation of the
// frame being built. Flip ends that list and makes it the last frame, which callers can read. A
// drawing operation that fails is still written down, with "drawn" false, and throws afterwards;
// calls that load a sheet or change font or colour throw without leaving a record. A blit is drawn
// only after CreateDDS has set the screen size and LoadSurface has stored the sheet's size.
const char* SheetName(Sheet s) {
    switch (s) {
        case Sheet::Balls: return "balls";
        case Sheet::Cursor: return "cursor";
        case Sheet::Buttons: return "buttons";
    }
    return "?";
}

const char* FontName(FontSource f) {
    switch (f) {
        case FontSource::Window: return "window";
        case FontSource::Label: return "label";
        case FontSource::Debug: return "debug";
    }
    return "?";
}

GameError NoDisplay() { return GameError(Err::DisplayNotOpen, "Display not open"); }

// The whole file, or nothing when it cannot be read.
std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

void RecordingDisplay::CreateDDS(int32_t width, int32_t height, int32_t depth) {
    // Thrown before any member changes, so a refused mode leaves the display as it was.
    if (auto refused = RefuseMode(width, height, depth)) throw *refused;
    m_open = true;
    m_width = width;
    m_height = height;
}

void RecordingDisplay::CloseDisplay() { m_open = false; }

void RecordingDisplay::RequireOpen() const {
    if (!m_open) throw NoDisplay();
}

void RecordingDisplay::ClearBackBuffer() {
    Json op;
    op.Field("op", "clear").Field("drawn", m_open);
    m_frame.push_back(op.Text());
    // Checked last, so that the record of the failed clear is already in the frame.
    RequireOpen();
}

void RecordingDisplay::LoadSurface(Sheet sheet, const std::filesystem::path& file, Colour) {
    RequireOpen();
    const auto bytes = ReadFile(file);
    const SpriteCheck checked = bytes ? CheckSpriteFile(*bytes, SpriteSideLimit) : SpriteCheck{};
    // A refused file leaves the size stored earlier for this sheet in place.
    if (!checked.ok) throw GameError(Err::InvalidPicture, "Invalid picture");
    m_sheets[sheet] = {checked.width, checked.height};
}

void RecordingDisplay::BltFast(int32_t x, int32_t y, Sheet sheet, const Rect& src) {
    const auto found = m_sheets.find(sheet);
    // Right and Bottom may equal the sheet's size: a sheet 64 wide takes a Right of 64 and refuses
    // 65. A sheet that was never loaded fails here too.
    const bool inSheet = found != m_sheets.end() && src.Left >= 0 && src.Top >= 0 && src.Right <= found->second.first &&
                         src.Bottom <= found->second.second;
    const bool drawn = m_open && inSheet && BlitFits(x, y, src, m_width, m_height);
    Json op;
    if (sheet == Sheet::Cursor) op.Field("op", "cursor");
    else op.Field("op", "blit").Field("sheet", SheetName(sheet));
    op.Array("src", {src.Left, src.Top, src.Right, src.Bottom}).Field("x", x).Field("y", y).Field("drawn", drawn);
    m_frame.push_back(op.Text());
    if (!drawn) throw GameError(Err::Blit, "Blit failed");
}

void RecordingDisplay::SetFont(FontSource font) {
    RequireOpen();
    m_font = font;
}

void RecordingDisplay::SetForeColor(Colour colour) {
    RequireOpen();
    m_colour = colour;
}

Colour RecordingDisplay::GetForeColor() {
    RequireOpen();
    return m_colour;
}

void RecordingDisplay::DrawText(int32_t x, int32_t y, std::string_view text) {
    Json op;
    // The font and colour in force at this moment go into the record, because later setters would
    // otherwise change what the text seems to look like.
    op.Field("op", "text").Field("font", FontName(m_font));
    op.Array("colour", {static_cast<int64_t>(Red(m_colour)), static_cast<int64_t>(Green(m_colour)),
                        static_cast<int64_t>(Blue(m_colour))});
    op.Field("x", x).Field("y", y).Field("text", text).Field("drawn", m_open);
    m_frame.push_back(op.Text());
    RequireOpen();
}

// No font here: every byte counts 9 pixels, the label font's average glyph, so the output stays the same
// on every machine.
int32_t RecordingDisplay::TextWidth(std::string_view text) { return static_cast<int32_t>(text.size()) * 9; }

void RecordingDisplay::Flip() {
    Json op;
    op.Field("op", "flip").Field("drawn", m_open);
    m_frame.push_back(op.Text());
    m_lastFrame = std::move(m_frame);
    // A moved-from vector has no promised content, so it is emptied before the next frame fills
    // it.
    m_frame.clear();
    RequireOpen();
}

}  // namespace zarvo::sim
