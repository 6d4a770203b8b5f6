// A display that draws nothing and records every drawing operation of a frame, for the headless driver.
#pragma once

#include "core/display.h"

#include <map>
#include <string>
#include <vector>

namespace zarvo::sim {

class RecordingDisplay final : public Display {
public:
    void CreateDDS(int32_t width, int32_t height, int32_t depth) override;
    void CloseDisplay() override;
    void ClearBackBuffer() override;
    void LoadSurface(Sheet sheet, const std::filesystem::path& file, Colour colourKey) override;
    void BltFast(int32_t x, int32_t y, Sheet sheet, const Rect& src) override;
    void SetFont(FontSource font) override;
    void SetForeColor(Colour colour) override;
    Colour GetForeColor() override;
    void DrawText(int32_t x, int32_t y, std::string_view text) override;
    int32_t TextWidth(std::string_view text) override;
    void Flip() override;

    bool IsOpen() const { return m_open; }
    // The operations of the last flipped frame, one JSON object each.
    const std::vector<std::string>& LastFrame() const { return m_lastFrame; }

private:
    void RequireOpen() const;

    bool m_open = false;
    int32_t m_width = 0, m_height = 0;
    std::map<Sheet, std::pair<int32_t, int32_t>> m_sheets;  // loaded sheets and their sizes
    FontSource m_font = FontSource::Window;
    Colour m_colour = 0;
    std::vector<std::string> m_frame;
    std::vector<std::string> m_lastFrame;
};

}  // namespace zarvo::sim
