// The portable/installed rule over a table of system answers, and which settings file is read.
#include "common/install_paths.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Checks how a program folder, a portable flag and the environment's answers become install paths,
// and which settings file is then read. The table cases go through DecideInstallPaths and compare
// the paths it returns, creating nothing on disk. The fixture cases build a small installed tree
// in a temporary folder, derive paths from it and ask SettingsFileToRead, whose answer depends on
// what is on disk at the moment of the call.
struct Case {
    const char* name;
    // Brace order in the table: program folder, portable flag, XDG config folder, XDG state
    // folder, HOME, home from the password database.
    PathInputs in;
    bool portable;
    const char* dataFolder;
    const char* settingsFile;
    // Empty in the portable case, where settingsFile itself lies in the data folder and no second
    // file stands behind it.
    const char* defaultSettingsFile;
    const char* logFolder;
};

// Makes a value that is present, even when empty: S("") and None are different inputs that must
// lead to the same fallback. The pointer must not be null.
std::optional<std::string> S(const char* s) { return std::string(s); }
constexpr std::nullopt_t None = std::nullopt;

TEST(InstallPaths, TableOfModes) {
    const Case cases[] = {
        {"portable ignores the environment",
         {"/opt/zarvo", true, S("/x/cfg"), S("/x/state"), S("/home/ann"), S("/home/pw")},
         true,
         "/opt/zarvo/kestrum",
         "/opt/zarvo/kestrum/config.cfg",
         "",
         "/opt/zarvo"},
        {"installed, XDG unset",
         {"/usr/games", false, None, None, S("/home/ann"), S("/home/pw")},
         false,
         "/usr/share/games/zarvo/kestrum",
         "/home/ann/.config/zarvo/config.cfg",
         "/usr/share/games/zarvo/kestrum/config.cfg",
         "/home/ann/.local/state/zarvo"},
        {"installed, XDG set",
         {"/usr/games", false, S("/x/cfg"), S("/x/state"), S("/home/ann"), None},
         false,
         "/usr/share/games/zarvo/kestrum",
         "/x/cfg/zarvo/config.cfg",
         "/usr/share/games/zarvo/kestrum/config.cfg",
         "/x/state/zarvo"},
        {"installed, XDG empty counts as unset",
         {"/usr/games", false, S(""), S(""), S("/home/ann"), None},
         false,
         "/usr/share/games/zarvo/kestrum",
         "/home/ann/.config/zarvo/config.cfg",
         "/usr/share/games/zarvo/kestrum/config.cfg",
         "/home/ann/.local/state/zarvo"},
        {"installed, relative XDG ignored",
         {"/usr/games", false, S("cfg"), S("./state"), S("/home/ann"), None},
         false,
         "/usr/share/games/zarvo/kestrum",
         "/home/ann/.config/zarvo/config.cfg",
         "/usr/share/games/zarvo/kestrum/config.cfg",
         "/home/ann/.local/state/zarvo"},
        {"installed, no HOME: the password database",
         {"/usr/games", false, None, None, None, S("/var/lib/ann")},
         false,
         "/usr/share/games/zarvo/kestrum",
         "/var/lib/ann/.config/zarvo/config.cfg",
         "/usr/share/games/zarvo/kestrum/config.cfg",
         "/var/lib/ann/.local/state/zarvo"},
        {"installed, relative HOME: the password database",
         {"/usr/games", false, None, None, S("ann"), S("/var/lib/ann")},
         false,
         "/usr/share/games/zarvo/kestrum",
         "/var/lib/ann/.config/zarvo/config.cfg",
         "/usr/share/games/zarvo/kestrum/config.cfg",
         "/var/lib/ann/.local/state/zarvo"},
        {"installed, no home at all",
         {"/usr/games", false, None, None, None, None},
         false,
         "/usr/share/games/zarvo/kestrum",
         "",
         "/usr/share/games/zarvo/kestrum/config.cfg",
         ""},
        {"installed, no home but XDG set",
         {"/usr/games", false, S("/x/cfg"), S("/x/state"), None, None},
         false,
         "/usr/share/games/zarvo/kestrum",
         "/x/cfg/zarvo/config.cfg",
         "/usr/share/games/zarvo/kestrum/config.cfg",
         "/x/state/zarvo"},
    };
    // Fallback traced: XDG config "cfg" is relative, so HOME "/home/ann" is used and gives
    // /home/ann/.config/zarvo/config.cfg. With HOME "ann" relative too, the password database's
    // home takes its place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InstallPaths p = DecideInstallPaths(c.in);
        EXPECT_EQ(p.portable, c.portable);
        EXPECT_EQ(p.dataFolder, fs::path(c.dataFolder));
        EXPECT_EQ(p.settingsFile, fs::path(c.settingsFile));
        EXPECT_EQ(p.defaultSettingsFile, fs::path(c.defaultSettingsFile));
        EXPECT_EQ(p.logFolder, fs::path(c.logFolder));
        // The user folder needs no table column because it follows from the settings file:
        // /x/cfg/zarvo/config.cfg gives /x/cfg/zarvo, and no settings file gives no folder.
        EXPECT_EQ(p.userFolder, p.settingsFile.empty() ? fs::path() : p.settingsFile.parent_path());
    }
}

class SettingsFileChoice : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "usr/games");
        // Must come before the write below, since an output stream does not create missing
        // folders.
        fs::create_directories(root / "usr/share/games/zarvo/kestrum");
        std::ofstream(root / "usr/share/games/zarvo/kestrum/config.cfg") << "[Screen]\r\n";
    }
    InstallPaths Installed() const {
        // HOME points into the temporary folder at a place SetUp leaves uncreated, so a fixture
        // test starts without a user file.
        return DecideInstallPaths({root / "usr/games", false, None, None, (root / "home").string(), None});
    }

    zarvo::test::TempFolder temp{"paths"};
    // Declared after temp because members are initialised in declaration order and this one calls
    // it.
    const fs::path& root = temp.Path();
};

TEST_F(SettingsFileChoice, ShippedDefaultUntilTheUserHasAFile) {
    const InstallPaths p = Installed();
    EXPECT_EQ(SettingsFileToRead(p), root / "usr/share/games/zarvo/kestrum/config.cfg");
    fs::create_directories(p.userFolder);
    std::ofstream(p.settingsFile) << "[Screen]\r\n";
    // The same paths as in the first check now give another answer, because only the disk has
    // changed.
    EXPECT_EQ(SettingsFileToRead(p), p.settingsFile);
}

TEST_F(SettingsFileChoice, AnUnreadableOrDanglingUserFileIsStillTheUsersFile) {
    const InstallPaths p = Installed();
    fs::create_directories(p.userFolder);
    // The link's target does not exist, so a check that follows links would report no file and
    // fall back to the shipped default.
    fs::create_symlink(root / "nowhere", p.settingsFile);
    EXPECT_EQ(SettingsFileToRead(p), p.settingsFile);
}

TEST_F(SettingsFileChoice, NothingToReadWithoutAHomeAndPortableHasOneFile) {
    const InstallPaths none = DecideInstallPaths({root / "usr/games", false, None, None, None, None});
    // The shipped default does exist here, written by SetUp, yet without a home it is not offered
    // for reading.
    EXPECT_TRUE(SettingsFileToRead(none).empty());
    const InstallPaths portable = PortablePaths(root / "portable");
    // The portable folder was never created, so the path is returned without the file being there.
    EXPECT_EQ(SettingsFileToRead(portable), root / "portable/kestrum/config.cfg");
}

}  // namespace
}  // namespace zarvo
