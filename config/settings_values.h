// The rules by which the dialog turns texts of the settings file into control states and back.
#pragma once

#include "common/settings_text.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo::config {

// The leading decimal number of a text (blanks before it skipped), 0 when the text starts otherwise.
using settings_text::LeadingNumber;

// Slider position 0..10 for a Bouncing text: its leading number times 10, rounded half to even.
int SliderPosition(std::string_view bouncingText);

// The Bouncing text for a slider position: shortest form, no zero before the point (.3, 1, 0).
std::string BouncingText(int position);

struct Resolution {
    std::string_view item;
    std::string_view width;
    std::string_view height;
};

inline constexpr std::array<Resolution, 3> Resolutions{{
    {"640x480", "640", "480"},
    {"800x600", "800", "600"},
    {"1024x768", "1024", "768"},
}};

// The resolution whose width is the dispX text with blanks at both ends removed.
std::optional<Resolution> ResolutionForWidth(std::string_view dispX);

// The resolution named by a combo item text with blanks at both ends removed.
std::optional<Resolution> ResolutionForItem(std::string_view itemText);

}  // namespace zarvo::config
