// zarvo.cfg in the settings tool: the shared reader gives the record, and a save writes these entries of it.
#pragma once

#include <vector>

#include "common/zarvo_cfg.h"
#include "profile_file.h"

namespace zarvo::config {

// The keys the controls dialog shows, in their sections, as one save writes them (ControlsEntries).
std::vector<ProfileEntry> ControlsProfileEntries(const ExtraSettings& settings);

}  // namespace zarvo::config
