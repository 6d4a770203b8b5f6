// Script words for pads and keys, checked before anything runs.
#include "sim_pads.h"

#include "common/key_names.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace zarvo::sim {

namespace {

// Turns script words for pads and keys into scancodes and input events, and keeps what the program
// asks of the pads and the window as JSON text. CheckPadCommand and PadEvent read the same words
// through the same lookups: the first returns a reason for refusal, and the second dereferences
// the results untested, so it may only be given words that passed. In the other direction,
// requests pile up in SimControls until TakeRequests drains them.
struct ButtonName {
    std::string_view name;
    PadButton button;
};
constexpr std::array<ButtonName, 10> ButtonNames{{
    {"a", PadButton::A},
    {"b", PadButton::B},
    {"x", PadButton::X},
    {"y", PadButton::Y},
    {"back", PadButton::Back},
    {"start", PadButton::Start},
    {"dpup", PadButton::DpadUp},
    {"dpdown", PadButton::DpadDown},
    {"dpleft", PadButton::DpadLeft},
    {"dpright", PadButton::DpadRight},
}};

std::optional<PadButton> ButtonByName(const std::string& name) {
    for (const auto& b : ButtonNames)
        if (b.name == name) return b.button;
    return std::nullopt;
}

std::optional<PadAxis> AxisByName(const std::string& name) {
    if (name == "leftx") return PadAxis::LeftX;
    if (name == "lefty") return PadAxis::LeftY;
    return std::nullopt;
}

// The whole word has to be a number in range. from_chars stops at the first character it cannot
// use, so the end-pointer test is what refuses "12x" after 12 has been read. An empty word, a
// leading plus sign and a number too large for int64_t are refused through the error code.
std::optional<int64_t> Whole(const std::string& text, int64_t lo, int64_t hi) {
    int64_t v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

// The upper limit keeps the number intact through PadEvent's cast to int32_t.
std::optional<int64_t> PadNumber(const std::string& text) { return Whole(text, 0, INT32_MAX); }

}  // namespace

std::optional<int> ScanByKeyName(const std::string& word, bool anyKey) {
    if (!anyKey) {
        static constexpr std::array<std::string_view, 10> SharedKeys{"Escape", "Tab", "Left", "Right", "Up",
                                                                     "Down",   "A",   "D",    "W",     "S"};
        // The word is compared as written, case included, before any underscore is replaced, so
        // "left" is refused here.
        if (std::find(SharedKeys.begin(), SharedKeys.end(), word) == SharedKeys.end()) return std::nullopt;
    }
    std::string name = word;
    for (char& c : name)
        if (c == '_') c = ' ';
    const KeyName* key = KeyByName(name);
    if (!key) return std::nullopt;
    return key->Scan;
}

std::string CheckPadCommand(const std::vector<std::string>& a) {
    const size_t n = a.size();
    if (n == 0) return "wants add, remove, button or axis";
    // The count includes the verb itself, so "add 0" has two words. An empty string means the
    // command is accepted.
    if (a[0] == "add" || a[0] == "remove") return n == 2 && PadNumber(a[1]) ? "" : "wants " + a[0] + " N";
    if (a[0] == "button") {
        if (n != 4 || !PadNumber(a[1])) return "wants button N NAME down|up";
        if (!ButtonByName(a[2])) return "unknown button " + a[2];
        return a[3] == "down" || a[3] == "up" ? "" : "wants down or up, not " + a[3];
    }
    if (a[0] == "axis") {
        if (n != 4 || !PadNumber(a[1])) return "wants axis N NAME VALUE";
        if (!AxisByName(a[2])) return "unknown axis " + a[2];
        return Whole(a[3], INT16_MIN, INT16_MAX) ? "" : "wants a value from -32768 to 32767";
    }
    return "wants add, remove, button or axis";
}

InputEvent PadEvent(const std::vector<std::string>& a) {
    InputEvent e;
    e.pad = static_cast<int32_t>(*PadNumber(a[1]));
    if (a[0] == "add") {
        e.kind = InputEvent::Kind::PadAdded;
    } else if (a[0] == "remove") {
        e.kind = InputEvent::Kind::PadRemoved;
    } else if (a[0] == "button") {
        e.kind = InputEvent::Kind::PadButtonMoved;
        e.padButton = *ButtonByName(a[2]);
        e.down = a[3] == "down";
    } else {
        // Only axis can reach this branch, because CheckPadCommand lets no other verb through.
        e.kind = InputEvent::Kind::PadAxisMoved;
        e.padAxis = *AxisByName(a[2]);
        e.axisValue = static_cast<int32_t>(*Whole(a[3], INT16_MIN, INT16_MAX));
    }
    return e;
}

void SimControls::SetPadLight(const PadLight& l) {
    m_requests.push_back("{\"light\":" + std::to_string(l.Pad) + ",\"r\":" + std::to_string(l.R) +
                         ",\"g\":" + std::to_string(l.G) + ",\"b\":" + std::to_string(l.B) + "}");
}

void SimControls::RumblePad(const RumbleRequest& r) {
    m_requests.push_back("{\"rumble\":" + std::to_string(r.Pad) + ",\"low\":" + std::to_string(r.LowFrequency) +
                         ",\"high\":" + std::to_string(r.HighFrequency) + ",\"ms\":" + std::to_string(r.DurationMs) +
                         "}");
}

void SimControls::UseDisplayOptions(bool windowed, int32_t maxFrameRate) {
    m_requests.push_back(std::string("{\"windowed\":") + (windowed ? "true" : "false") +
                         ",\"maxFrameRate\":" + std::to_string(maxFrameRate) + "}");
}

std::vector<std::string> SimControls::TakeRequests() {
    std::vector<std::string> out;
    // Swapping with an empty vector hands the list over and clears the member in one step, so no
    // request is returned twice.
    out.swap(m_requests);
    return out;
}

}  // namespace zarvo::sim
