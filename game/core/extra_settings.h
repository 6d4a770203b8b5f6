// zarvo.cfg as the game takes it: the shared reader's record, its notes as lines for standard error, and the
// refused bindings for the start-up log.
#pragma once

#include "common/zarvo_cfg.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zarvo {

struct ExtraSettingsLoad {
    ExtraSettings Settings;
    // Lines for standard error, "zarvo: zarvo.cfg: ...": what the file held that was not taken.
    std::vector<std::string> Errors;
    // Lines for the start-up log: "Keys: Player1Left refused, default kept".
    std::vector<std::string> LogLines;
};

// Never raises: a missing file or key is the default, and whatever cannot be taken keeps its default with a line.
ExtraSettingsLoad LoadExtraSettings(const std::filesystem::path& file);

}  // namespace zarvo
