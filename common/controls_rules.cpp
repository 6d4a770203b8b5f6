// The refusal rules of the key bindings and the ranges of the other zarvo.cfg numbers.
#include "common/controls_rules.h"

namespace zarvo {

// Decides which scan codes a binding may hold and which numbers the other settings accept.
// CheckBinding judges one requested key and changes nothing, while RefuseBindings repairs a whole
// set in place. Both rely on ReservedKey, which compares names from the key table, so renaming a
// row there can free a reserved key, and a code without a row is not reserved.
bool ReservedKey(int scan) {
    const KeyName* key = KeyByScan(scan);
    if (key == nullptr) return false;
    for (std::string_view name : {"Escape", "Tab", "F11", "Return"})
        if (key->SdlName == name) return true;
    return false;
}

BindingCheck CheckBinding(const BindingScans& bindings, std::size_t index, const KeyName* key) {
    if (key == nullptr) return {BindingFault::UnknownKey};
    if (ReservedKey(key->Scan)) return {BindingFault::ReservedKey};
    // Skipping its own index lets a binding ask again for the key it already has.
    for (std::size_t other = 0; other < BindingCount; ++other)
        if (other != index && bindings[other] == key->Scan) return {BindingFault::HeldByAnother, other};
    return {};
}

std::vector<std::size_t> RefuseBindings(BindingScans& bindings) {
    std::array<bool, BindingCount> refused{};
    const auto refuse = [&](std::size_t i) {
        bindings[i] = DefaultBindingScans[i];
        refused[i] = true;
    };
    for (std::size_t i = 0; i < BindingCount; ++i)
        if (ReservedKey(bindings[i])) refuse(i);
    // A refusal only ever restores a default and defaults never collide, so this ends.
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < BindingCount && !again; ++i) {
            for (std::size_t j = i + 1; j < BindingCount && !again; ++j) {
                if (bindings[i] != bindings[j]) continue;
                // If binding 0 holds 0xCD, the default of binding 1, then 0 returns to 0xCB. That
                // may clash with yet another binding, so the search restarts.
                refuse(bindings[j] == DefaultBindingScans[j] ? i : j);
                again = true;
            }
        }
    }
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < BindingCount; ++i)
        if (refused[i]) indices.push_back(i);
    return indices;
}

bool AllowedFirstPadPlays(int32_t n) { return n == 1 || n == 2; }
bool AllowedSwitch(int32_t n) { return n == 0 || n == 1; }
bool AllowedFrameRate(int32_t n) { return n == 0 || CapsFrameRate(n); }
bool CapsFrameRate(int32_t n) { return n >= LowestFrameRateCap && n <= HighestFrameRateCap; }
bool AllowedVolume(int32_t n) { return n >= 0 && n <= 100; }

}  // namespace zarvo
