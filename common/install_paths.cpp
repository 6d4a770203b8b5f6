// The rule that tells a portable folder from an installed copy, and the XDG base-directory lookups.
#include "common/install_paths.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace zarvo {

namespace {

// Works out where data, settings and logs live. SystemPathInputs gathers the environment, the
// password database and one folder check; DecideInstallPaths turns such inputs into paths without
// touching the disk; SettingsFileToRead looks at the disk on each call, so its answer can change
// once the user's file appears. A path left empty means no base folder was found for it.
constexpr const char* AppFolder = "zarvo";

// Set, non-empty and absolute; anything else counts as unset.
std::optional<std::filesystem::path> AbsoluteOrNone(const std::optional<std::string>& value) {
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return std::filesystem::path(*value);
}

// A relative or empty HOME also falls through to the password database.
std::optional<std::filesystem::path> HomeOf(const PathInputs& in) {
    if (auto home = AbsoluteOrNone(in.home)) return home;
    return AbsoluteOrNone(in.passwordHome);
}

std::optional<std::string> Env(const char* name) {
    if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

std::optional<std::string> PasswordHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no limit to report, so a fixed size stands in.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry yields 0 with found still null, so both are tested. pw_dir points
    // into buffer, which is why the result is copied into a string.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return std::nullopt;
    return std::string(found->pw_dir);
}

}  // namespace

InstallPaths PortablePaths(const std::filesystem::path& programFolder) {
    InstallPaths p;
    p.portable = true;
    p.dataFolder = programFolder / "kestrum";
    p.settingsFile = p.dataFolder / "config.cfg";
    p.logFolder = programFolder;
    p.userFolder = p.dataFolder;
    return p;
}

InstallPaths DecideInstallPaths(const PathInputs& in) {
    const std::optional<std::filesystem::path> home = HomeOf(in);
    std::optional<std::filesystem::path> state = AbsoluteOrNone(in.xdgStateHome);
    // With no usable XDG_STATE_HOME and home /home/u, stateFolder ends up as
    // /home/u/.local/state/zarvo.
    if (!state && home) state = *home / ".local" / "state";
    if (in.portableDataExists) {
        InstallPaths p = PortablePaths(in.programFolder);
        if (state) p.stateFolder = *state / AppFolder;
        return p;
    }

    InstallPaths p;
    p.portable = false;
    // Purely textual: /usr/bin with the default ../share/games/zarvo/kestrum becomes
    // /usr/share/games/zarvo/kestrum, and no symlink is resolved.
    p.dataFolder = (in.programFolder / ZARVO_INSTALLED_DATA_DIR).lexically_normal();
    p.defaultSettingsFile = p.dataFolder / "config.cfg";
    std::optional<std::filesystem::path> config = AbsoluteOrNone(in.xdgConfigHome);
    if (!config && home) config = *home / ".config";
    if (state) p.stateFolder = *state / AppFolder;
    if (config) {
        p.userFolder = *config / AppFolder;
        p.settingsFile = p.userFolder / "config.cfg";
    }
    if (state) p.logFolder = *state / AppFolder;
    return p;
}

PathInputs SystemPathInputs(const std::filesystem::path& programFolder) {
    PathInputs in;
    std::error_code ec;
    in.programFolder = programFolder;
    // An empty program folder must not count, or kestrum would be looked up in the current
    // directory. With ec, a failed lookup means absent instead of throwing.
    in.portableDataExists =
        !in.programFolder.empty() && std::filesystem::is_directory(in.programFolder / "kestrum", ec);
    in.xdgConfigHome = Env("XDG_CONFIG_HOME");
    in.xdgStateHome = Env("XDG_STATE_HOME");
    in.home = Env("HOME");
    in.passwordHome = PasswordHome();
    return in;
}

std::filesystem::path SettingsFileToRead(const InstallPaths& paths) {
    if (paths.portable) return paths.settingsFile;
    if (paths.settingsFile.empty()) return {};
    std::error_code ec;
    // The link itself is examined, so a dangling symlink counts as the user's file and the default
    // is not used.
    const auto status = std::filesystem::symlink_status(paths.settingsFile, ec);
    if (status.type() == std::filesystem::file_type::not_found) return paths.defaultSettingsFile;
    // Any other lookup failure (a folder we may not search) leaves the user's file to be reported.
    return paths.settingsFile;
}

}  // namespace zarvo
