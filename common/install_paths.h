// Where a copy of Zarvo finds its data and keeps its settings and Debug.txt: one rule for both programs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zarvo {

// The data folder of an installed copy, relative to the folder of its programs (set when building).
#ifndef ZARVO_INSTALLED_DATA_DIR
#define ZARVO_INSTALLED_DATA_DIR "../share/games/zarvo/kestrum"
#endif

// What the rule needs to know about the system; every field unset when the system has no answer.
struct PathInputs {
    std::filesystem::path programFolder;       // folder of the running executable
    bool portableDataExists = false;           // a kestrum/ folder lies beside the executable
    std::optional<std::string> xdgConfigHome;  // $XDG_CONFIG_HOME
    std::optional<std::string> xdgStateHome;   // $XDG_STATE_HOME
    std::optional<std::string> home;           // $HOME
    std::optional<std::string> passwordHome;   // the home named by the password database
};

struct InstallPaths {
    bool portable = true;
    // The kestrum folder the sprite sheets (and, installed, the shipped config.cfg) are read from.
    std::filesystem::path dataFolder;
    // The settings file both programs read and the tool writes; empty when there is no home at all.
    std::filesystem::path settingsFile;
    // Read while settingsFile does not exist yet; empty for a portable copy, which has only one file.
    std::filesystem::path defaultSettingsFile;
    // Where Debug.txt goes; empty when there is no home at all.
    std::filesystem::path logFolder;
    // Every other file of ours; empty when there is no home at all.
    std::filesystem::path userFolder;
    // $XDG_STATE_HOME/zarvo, portable copies included: where a save keeps the old content of a file whose own
    // folder takes no new file. Empty when there is no home at all.
    std::filesystem::path stateFolder;
};

// Portable when kestrum/ lies beside the executable: every file in the program folder, Debug.txt beside
// the program. Otherwise installed: data from the build-time data folder, settings and log in the
// user's XDG folders (relative XDG values ignored; HOME, then the password database).
InstallPaths DecideInstallPaths(const PathInputs& inputs);

// Everything in `programFolder`, whatever the system says: the headless driver's rule.
InstallPaths PortablePaths(const std::filesystem::path& programFolder);

// The inputs of this process, given the folder of its executable: the environment and the password database.
PathInputs SystemPathInputs(const std::filesystem::path& programFolder);

// The file to read settings from now: the user's file once it exists (even when it cannot be read,
// which the reader then reports), otherwise the shipped default. Empty: there is nothing to read.
std::filesystem::path SettingsFileToRead(const InstallPaths& paths);

}  // namespace zarvo
