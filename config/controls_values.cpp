// zarvo.cfg in the settings tool: the shared entries in the writer's form.
#include "controls_values.h"

namespace zarvo::config {

// No comments: the game's reader has none, so "; ..." would become part of a value or spoil a header.
std::vector<ProfileEntry> ControlsProfileEntries(const ExtraSettings& settings) {
    std::vector<ProfileEntry> entries;
    for (ExtraSettingEntry& entry : ControlsEntries(settings))
        entries.push_back({std::move(entry.Section), std::move(entry.Key), std::move(entry.Value)});
    return entries;
}

}  // namespace zarvo::config
