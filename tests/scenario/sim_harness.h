// Runs zarvo-sim on a script in a fresh program folder and hands back what it printed.
#pragma once

#include "json_value.h"

#include "temp_folder.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zarvo::test {

// The settings file with every key; `overrides` replaces values by key, an empty value drops the key.
std::string ConfigText(const std::map<std::string, std::string>& overrides = {});

// A temporary program folder with kestrum/config.cfg and the shipped sprite sheets.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& config = ConfigText(), bool withSprites = true);
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::filesystem::path& Path() const { return m_folder.Path(); }
    std::filesystem::path Config() const { return m_folder / "kestrum" / "config.cfg"; }
    std::string ReadFile(const std::string& name) const;

private:
    TempFolder m_folder{"sim"};
    const std::filesystem::path& m_path = m_folder.Path();
};

struct SimRun {
    int status = -1;
    std::vector<std::string> lines;  // stdout
    std::string errors;              // stderr

    // The objects printed by `state`, in order.
    std::vector<JsonValue> States() const;
    // The lines printed by `log`, each a JSON string, decoded.
    std::vector<std::string> Strings() const;
    // Parsed drawing operations (lines with an "op" key), in order.
    std::vector<JsonValue> Draws() const;
};

SimRun RunSim(const ProgramFolder& folder, const std::string& script);

}  // namespace zarvo::test
