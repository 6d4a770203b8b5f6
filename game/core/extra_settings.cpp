// Reading zarvo.cfg. Nothing here may stop the game: every fault falls back to today's behaviour and says so.
#include "extra_settings.h"

namespace zarvo {

ExtraSettingsLoad LoadExtraSettings(const std::filesystem::path& file) {
    ExtraSettingsRead read = ReadExtraSettingsFile(file);
    ExtraSettingsLoad load;
    load.Settings = read.Settings;
    for (const std::string& note : read.Notes) load.Errors.push_back("zarvo: zarvo.cfg: " + note);
    for (const std::size_t i : read.Refused)
        load.LogLines.push_back("Keys: " + std::string(BindingSettingNames[i]) + " refused, default kept");
    return load;
}

}  // namespace zarvo
