// The rules by which the dialog turns texts of the settings file into control states and back.
#include "settings_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zarvo::config {

int SliderPosition(std::string_view bouncingText) {
    // A factor outside 0..1 (or one whose tenfold overflows) puts the slider at the nearer end.
    const double tenfold = std::clamp(LeadingNumber(bouncingText) * 10.0, 0.0, 10.0);
    return static_cast<int>(std::nearbyint(tenfold));
}

std::string BouncingText(int position) {
    char digits[32];
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, position / 10.0, std::chars_format::general, 15);
    std::string text(digits, error == std::errc{} ? end : digits);
    if (text.starts_with("0.")) {
        text.erase(0, 1);
    } else if (text.starts_with("-0.")) {
        text.erase(1, 1);
    }
    return text;
}

std::optional<Resolution> ResolutionForWidth(std::string_view dispX) {
    const std::string_view width = settings_text::TrimBlanks(dispX);
    for (const Resolution& resolution : Resolutions) {
        if (resolution.width == width) {
            return resolution;
        }
    }
    return std::nullopt;
}

std::optional<Resolution> ResolutionForItem(std::string_view itemText) {
    const std::string_view item = settings_text::TrimBlanks(itemText);
    for (const Resolution& resolution : Resolutions) {
        if (resolution.item == item) {
            return resolution;
        }
    }
    return std::nullopt;
}

}  // namespace zarvo::config
