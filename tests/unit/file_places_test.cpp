// The game's files in an installed copy: the user's settings or the shipped default, the data folder,
// and the state folder that Debug.txt goes to.
#include "core/file_places.h"

#include "core/errors.h"
#include "core/log.h"
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Builds a small installed tree in a temporary folder and asks where the game would read and write
// in it. DecideInstallPaths turns the program folder and a home into an Installed value, which the
// tests hand to ReadGameSetting, DataFile and LogFolder. Passing no Installed value stands for a
// copy that runs from its own folder, where data and log stay beside the program.
void Write(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

class InstalledCopy : public ::testing::Test {
protected:
    // The shipped settings and one sprite sheet exist, but no home does; each test creates what it
    // needs below it.
    void SetUp() override {
        fs::create_directories(root / "usr/games");
        Write(root / "usr/share/games/zarvo/kestrum/config.cfg", "[Screen]\r\ndispX = 1024\r\ndispY = 768\r\n");
        Write(root / "usr/share/games/zarvo/kestrum/graph/balls.bmp", "BM");
    }
    // One test makes the home read-only. Its rights come back here, before temp is destroyed, so
    // the tree can be removed; where no home exists the call just fails.
    void TearDown() override { ::chmod((root / "home").c_str(), 0700); }

    // Only the home varies between tests; the other inputs stay fixed so that the result depends
    // on nothing else.
    Installed WithHome(std::optional<std::string> home) const {
        return DecideInstallPaths(
            {root / "usr/games", false, std::nullopt, std::nullopt, std::move(home), std::nullopt});
    }
    fs::path Folder() const { return root / "usr/games"; }

    test::TempFolder temp{"places"};
    // Bound to temp's path, so it must stay declared after temp.
    const fs::path& root = temp.Path();
};

TEST_F(InstalledCopy, ReadsTheShippedDefaultUntilTheUserHasAFileThenOnlyThatFile) {
    const Installed installed = WithHome((root / "home").string());
    // The value is the text straight after the equals sign, so its leading space is kept.
    EXPECT_EQ(ReadGameSetting(Folder(), installed, "Screen", "dispX"), " 1024");
    Write(root / "home/.config/zarvo/config.cfg", "[Screen]\r\ndispX = 800\r\n");
    EXPECT_EQ(ReadGameSetting(Folder(), installed, "Screen", "dispX"), " 800");
    // A key the user's file lacks is missing, not taken from the default.
    EXPECT_EQ(ReadGameSetting(Folder(), installed, "Screen", "dispY"), std::nullopt);
}

TEST_F(InstalledCopy, AnUnreadableUserFileOrNoHomeAtAllIsAnError) {
    const Installed installed = WithHome((root / "home").string());
    Write(root / "home/.config/zarvo/config.cfg", "");
    EXPECT_GAME_ERROR(ReadGameSetting(Folder(), installed, "Screen", "dispX"), Err::ReadPastEnd)
        << "an empty user file must not fall back to the default";
    EXPECT_GAME_ERROR(ReadGameSetting(Folder(), WithHome(std::nullopt), "Screen", "dispX"), Err::PathNotFound)
        << "without any home the settings are unreadable";
}

TEST_F(InstalledCopy, SpriteSheetsComeFromTheDataFolder) {
    // The game names its files with backslashes and a leading one. The result must still lie below
    // the chosen folder with normal separators.
    EXPECT_EQ(DataFile(Folder(), WithHome((root / "home").string()), "\\kestrum\\graph\\balls.bmp"),
              root / "usr/share/games/zarvo/kestrum/graph/balls.bmp");
    EXPECT_EQ(DataFile(Folder(), std::nullopt, "\\kestrum\\graph\\balls.bmp"), Folder() / "kestrum/graph/balls.bmp");
}

TEST_F(InstalledCopy, DebugTxtGoesToTheStateFolderCreatedPrivateOnFirstUse) {
    const Installed installed = WithHome((root / "home").string());
    const fs::path folder = LogFolder(Folder(), installed);
    EXPECT_EQ(folder, root / "home/.local/state/zarvo");
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask leaves only the permission bits, since st_mode also holds the file type.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    LogToFile(folder, "line");
    EXPECT_TRUE(fs::exists(folder / "Debug.txt"));
    EXPECT_FALSE(fs::exists(Folder() / "Debug.txt"));
    EXPECT_EQ(LogFolder(Folder(), std::nullopt), Folder());
}

TEST_F(InstalledCopy, AStateFolderThatCannotBeMadeIsAFileAccessError) {
    fs::create_directories(root / "home");
    // Mode bits do not stop root from creating folders, so this half would fail for it. The home
    // that is a file, below, covers every user.
    if (::geteuid() != 0) {
        ::chmod((root / "home").c_str(), 0500);
        EXPECT_GAME_ERROR(LogFolder(Folder(), WithHome((root / "home").string())), Err::FileAccess)
            << "a read-only home must fail";
    }
    Write(root / "file-home", "");  // a home that is a file is refused whoever runs the test
    EXPECT_GAME_ERROR(LogFolder(Folder(), WithHome((root / "file-home").string())), Err::FileAccess)
        << "a state folder below a file must fail";
    EXPECT_GAME_ERROR(LogFolder(Folder(), WithHome(std::nullopt)), Err::PathNotFound)
        << "without any home there is no state folder";
}

}  // namespace
}  // namespace zarvo
