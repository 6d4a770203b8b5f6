// Tests of the writer on awkward files: permissions, links, files that are no files, temporary files and kills.
#include "profile_file.h"

#include "common/unfinished_save.h"

#include "temp_folder.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo::config {
namespace {

namespace fs = std::filesystem;

// The unprivileged user the permission cases run as when the tests run as root, as CI does.
constexpr uid_t User = 65534;
constexpr gid_t UserGroup = 65534;

bool IsRoot() { return ::geteuid() == 0; }

const std::string ShippedText = "[Screen]\r\ndispX = 800\r\n[Game]\r\nTimeLimit = 1\r\n";
const std::vector<ProfileEntry> Save{{"Game", "TimeLimit", "5"}, {"Screen", "dispX", "1024"}};
const std::string Saved = "[Screen]\r\ndispX = 1024\r\n[Game]\r\nTimeLimit = 5\r\n";

class ProfileSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::chmod(m_folder.c_str(), 0777), 0);  // the unprivileged user works in it too
        ASSERT_EQ(::chmod(m_stateHome.Path().c_str(), 0777), 0);
    }

    static void Store(const fs::path& file, const std::string& content) {
        std::ofstream out(file, std::ios::binary);
        out << content;
    }
    static std::string Content(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static struct stat Info(const fs::path& file) {
        struct stat info {};
        EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
        return info;
    }
    std::vector<std::string> Entries(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs a save in a child, as the unprivileged user when the tests run as root; its error number.
    int SaveAsUser(const fs::path& file, const std::vector<ProfileEntry>& entries = Save) const {
        const fs::path state = m_state;
        return AsUser([&] { return WriteProfileStrings(entries, file, state).value(); });
    }

    // Runs work in a child, as the unprivileged user when the tests run as root; its exit status, or 128 and
    // the signal that ended it.
    static int AsUser(const std::function<int()>& work) {
        const pid_t child = ::fork();
        if (child == 0) {
            BecomeUser();
            ::_exit(work());
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        if (!WIFEXITED(status)) {
            return 128 + WTERMSIG(status);
        }
        EXPECT_NE(WEXITSTATUS(status), 250) << "could not become the unprivileged user";
        return WEXITSTATUS(status);
    }

    static void BecomeUser() {
        if (IsRoot() && (::setgroups(0, nullptr) != 0 || ::setresgid(UserGroup, UserGroup, UserGroup) != 0 ||
                         ::setresuid(User, User, User) != 0)) {
            ::_exit(250);
        }
    }

    // Gives a path to the unprivileged user, who owns it then as a user owns their own files.
    static void GiveToUser(const fs::path& path) {
        if (IsRoot()) {
            ASSERT_EQ(::lchown(path.c_str(), User, UserGroup), 0);
        }
    }

    zarvo::test::TempFolder m_temp{"safety"};
    fs::path m_folder = m_temp.Path();
    fs::path m_file = m_folder / "config.cfg";
    // The user's state folder, made by the first save that needs it.
    zarvo::test::TempFolder m_stateHome{"state"};
    fs::path m_state = m_stateHome / "zarvo";
};

// A file the user may not write is refused and stays as it was; a read-only mode binds root as well.
TEST_F(ProfileSafetyTest, RefusesFilesTheUserMayNotWrite) {
    Store(m_file, ShippedText);
    GiveToUser(m_file);
    ASSERT_EQ(::chmod(m_file.c_str(), 0444), 0);
    EXPECT_EQ(SaveAsUser(m_file), EACCES);
    EXPECT_EQ(WriteProfileStrings(Save, m_file), std::error_code(EACCES, std::generic_category())) << "as this user";
    EXPECT_EQ(Content(m_file), ShippedText);
    EXPECT_EQ(Info(m_file).st_mode & 07777, 0444u);

    if (IsRoot()) {  // another user's file, writable only by its owner
        ASSERT_EQ(::chown(m_file.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(m_file.c_str(), 0644), 0);
        EXPECT_EQ(SaveAsUser(m_file), EACCES);
        EXPECT_EQ(Content(m_file), ShippedText);
    }
    EXPECT_EQ(Entries(m_folder), std::vector<std::string>{"config.cfg"});
}

// Without leave to make a file beside it, a writable file is saved in place, its old content kept in the
// state folder meanwhile; with no state folder either there is no safe way and nothing is written. A missing
// file cannot be made.
TEST_F(ProfileSafetyTest, LockedFolderSavesInPlace) {
    Store(m_file, ShippedText);
    GiveToUser(m_file);
    ASSERT_EQ(::chmod(m_file.c_str(), 0644), 0);
    const ino_t inode = Info(m_file).st_ino;
    ASSERT_EQ(::chmod(m_folder.c_str(), 0555), 0);
    EXPECT_EQ(AsUser([&] { return WriteProfileStrings(Save, m_file).value(); }), EACCES);
    EXPECT_EQ(Content(m_file), ShippedText);
    EXPECT_EQ(SaveAsUser(m_file), 0);
    EXPECT_EQ(Content(m_file), Saved);
    EXPECT_EQ(Info(m_file).st_ino, inode);
    EXPECT_EQ(Entries(m_folder), std::vector<std::string>{"config.cfg"});
    EXPECT_EQ(Entries(m_state), std::vector<std::string>{}) << "the copy outlived the save";

    const fs::path missing = m_folder / "other.cfg";
    EXPECT_EQ(SaveAsUser(missing), EACCES);
    EXPECT_FALSE(fs::exists(missing));
    ASSERT_EQ(::chmod(m_folder.c_str(), 0777), 0);
}

// A save in place that fails on the way is undone: the old content is written back.
TEST_F(ProfileSafetyTest, FailedSaveInPlaceKeepsTheOldContent) {
    Store(m_file, ShippedText);
    ASSERT_EQ(::link(m_file.c_str(), (m_folder / "second-name").c_str()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{ShippedText.size(), ShippedText.size()};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(WriteProfileStrings(std::vector<ProfileEntry>{{"Game", "TimeLimit", std::string(100, '7')}}, m_file)
                    .value());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EFBIG);
    EXPECT_EQ(Content(m_file), ShippedText);
}

// The owner and the group of the file stay; where a new file could not get them, the file is written in place.
TEST_F(ProfileSafetyTest, KeepsOwnerGroupAndMode) {
    if (!IsRoot()) {
        GTEST_SKIP() << "files of other owners need root to make";
    }
    Store(m_file, ShippedText);
    ASSERT_EQ(::chown(m_file.c_str(), User, UserGroup), 0);
    ASSERT_EQ(::chmod(m_file.c_str(), 0640), 0);
    const ino_t before = Info(m_file).st_ino;
    ASSERT_FALSE(WriteProfileStrings(Save, m_file));  // root saves a user's file: replaced, still the user's
    struct stat after = Info(m_file);
    EXPECT_EQ(after.st_uid, User);
    EXPECT_EQ(after.st_gid, UserGroup);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before);
    EXPECT_EQ(Content(m_file), Saved);

    // The user's own file in a group they do not belong to: a new file could not have that group.
    Store(m_file, ShippedText);
    ASSERT_EQ(::chown(m_file.c_str(), User, 0), 0);
    ASSERT_EQ(::chmod(m_file.c_str(), 0664), 0);
    const ino_t inode = Info(m_file).st_ino;
    EXPECT_EQ(SaveAsUser(m_file), 0);
    after = Info(m_file);
    EXPECT_EQ(after.st_ino, inode);
    EXPECT_EQ(after.st_gid, 0u);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(Content(m_file), Saved);
    EXPECT_EQ(Entries(m_folder), std::vector<std::string>{"config.cfg"});
}

// A link is written through to its target and stays a link; other hard links go on seeing the file.
TEST_F(ProfileSafetyTest, WritesThroughLinks) {
    const fs::path elsewhere = m_folder / "real";
    fs::create_directory(elsewhere);
    const fs::path target = elsewhere / "settings.cfg";
    Store(target, ShippedText);
    fs::create_symlink("real/settings.cfg", m_file);
    ASSERT_FALSE(WriteProfileStrings(Save, m_file));
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_EQ(fs::read_symlink(m_file), "real/settings.cfg");
    EXPECT_EQ(Content(target), Saved);

    // A link to a link to a missing file: the file is made where the links end.
    fs::remove(target);
    const fs::path middle = m_folder / "middle.cfg";
    fs::create_symlink(target, middle);
    fs::remove(m_file);
    fs::create_symlink(middle, m_file);
    ASSERT_FALSE(WriteProfileStrings(Save, m_file));
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_TRUE(fs::is_symlink(middle));
    EXPECT_EQ(Content(target), "[Game]\r\nTimeLimit = 5\r\n[Screen]\r\ndispX = 1024\r\n");
    EXPECT_EQ(Entries(elsewhere), std::vector<std::string>{"settings.cfg"});

    fs::remove(m_file);
    fs::create_symlink("config.cfg", m_file);  // a loop
    EXPECT_EQ(WriteProfileStrings(Save, m_file), std::error_code(ELOOP, std::generic_category()));

    fs::remove(m_file);
    Store(m_file, ShippedText);
    const fs::path second = m_folder / "second.cfg";
    ASSERT_EQ(::link(m_file.c_str(), second.c_str()), 0);
    ASSERT_FALSE(WriteProfileStrings(Save, m_file));
    EXPECT_EQ(Content(second), Saved);
    EXPECT_EQ(Info(m_file).st_ino, Info(second).st_ino);
}

// A FIFO, a device or a folder is never opened: reading gives the defaults at once, writing is refused.
TEST_F(ProfileSafetyTest, LeavesWhatIsNoRegularFileAlone) {
    const fs::path fifo = m_folder / "fifo.cfg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const fs::path device = m_folder / "device.cfg";
    fs::create_symlink("/dev/null", device);
    const fs::path folder = m_folder / "folder.cfg";
    fs::create_directory(folder);
    const struct {
        fs::path path;
        int error;
    } cases[] = {{fifo, ENOTSUP}, {device, ENOTSUP}, {folder, EISDIR}};
    for (const auto& c : cases) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(5);  // an opened FIFO without a writer would block for ever
            std::array<char, 16> buffer{};
            const std::size_t count =
                ReadProfileString("Game", "TimeLimit", "dflt", std::span(buffer.data(), 15), c.path);
            ::_exit(std::string(buffer.data(), count) == "dflt" ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.path << " status " << status;
        EXPECT_EQ(WriteProfileStrings(Save, c.path), std::error_code(c.error, std::generic_category())) << c.path;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(device));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Entries(m_folder), (std::vector<std::string>{"device.cfg", "fifo.cfg", "folder.cfg"}));
}

// A value that would break its line refuses the whole write; the caller leaves such values out.
TEST_F(ProfileSafetyTest, RefusesAValueThatBreaksItsLine) {
    Store(m_file, ShippedText);
    const std::vector<ProfileEntry> entries{{"Game", "TimeLimit", "5"}, {"Game", "FragLimit", "1\r\n[Main]"}};
    EXPECT_EQ(WriteProfileStrings(entries, m_file), std::error_code(EINVAL, std::generic_category()));
    EXPECT_EQ(Content(m_file), ShippedText);
    EXPECT_TRUE(FitsOnOneLine(std::string("a\0b", 3)));
    EXPECT_FALSE(FitsOnOneLine("a\nb"));
    EXPECT_FALSE(FitsOnOneLine("a\rb"));
    EXPECT_TRUE(FitsOnOneLine(" a\tb "));
}

// A program's start removes the temporary files that no living save holds, whatever their age; nothing else.
TEST_F(ProfileSafetyTest, StartRemovesAbandonedTemporaryFilesOnly) {
    Store(m_file, ShippedText);
    const std::string prefix = TempPrefix(m_file);
    EXPECT_EQ(prefix, ".config.cfg.zarvo-tmp-");
    for (const char* name : {".config.cfg.zarvo-tmp-killed", "config.cfg.backup", ".other.cfg.zarvo-tmp-killed"}) {
        Store(m_folder / name, "x");
    }
    fs::create_directory(m_folder / ".config.cfg.zarvo-tmp-folder");
    std::string live;
    const int held = MakeLockedTemp(m_folder, prefix, live);  // a save that is still writing
    ASSERT_GE(held, 0);
    EXPECT_EQ(RestoreUnfinishedSave(m_file, m_state), std::vector<std::string>{});
    std::vector<std::string> kept{".config.cfg.zarvo-tmp-folder", fs::path(live).filename(),
                                  ".other.cfg.zarvo-tmp-killed", "config.cfg", "config.cfg.backup"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Entries(m_folder), kept);
    ::close(held);
    RestoreUnfinishedSave(m_file, m_state);
    EXPECT_FALSE(fs::exists(live)) << "its writer is gone";
    EXPECT_EQ(Content(m_file), ShippedText);
}

// The old content behind a padding large enough that a write of it can be cut off part way.
std::string Padded(const std::string& keys, std::size_t padding) {
    std::string content;
    const std::string line = "; " + std::string(60, 'p') + "\r\n";
    while (content.size() < padding) content += line;
    return content + keys;
}

// Where a save writes in place, a write cut off part way (here by the file size limit, which kills the writer
// once the new content passes it) is undone by the next start, from the copy beside the file or, for a folder
// that takes no new file, in the state folder. A copy whose write did finish is only dropped.
TEST_F(ProfileSafetyTest, StartUndoesAWriteInPlaceCutOff) {
    const std::string before = Padded(ShippedText, 4000);
    const std::vector<ProfileEntry> longer{{"Game", "TimeLimit", std::string(20000, '7')}};
    const struct {
        const char* name;
        bool lockedFolder;
    } cases[] = {{"second hard link", false}, {"folder without write leave", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Store(m_file, before);
        GiveToUser(m_file);
        const fs::path second = m_folder / "second-name";
        if (c.lockedFolder) {
            ASSERT_EQ(::chmod(m_folder.c_str(), 0555), 0);
        } else {
            ASSERT_EQ(::link(m_file.c_str(), second.c_str()), 0);
        }
        const fs::path state = m_state;
        const int status = AsUser([&] {
            const rlimit limit{before.size() + 1000, before.size() + 1000};  // the copy fits, the new content not
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return WriteProfileStrings(longer, m_file, state).value();
        });
        EXPECT_EQ(status, 128 + SIGXFSZ);
        const std::string torn = Content(m_file);
        EXPECT_NE(torn, before) << "the write was not cut off";
        const fs::path copy = c.lockedFolder ? CopyInStateFolder(m_file, m_state) : CopyBeside(m_file);
        EXPECT_TRUE(fs::exists(copy));
        EXPECT_EQ(AsUser([&] { return static_cast<int>(RestoreUnfinishedSave(m_file, state).size()); }), 1);
        EXPECT_EQ(Content(m_file), before);
        EXPECT_FALSE(fs::exists(copy));
        ASSERT_EQ(::chmod(m_folder.c_str(), 0777), 0);
        fs::remove(second);
    }

    // The write finished but the copy's removal was lost: the new content stays.
    Store(m_file, before);
    ASSERT_EQ(::link(m_file.c_str(), (m_folder / "second-name").c_str()), 0);
    {
        const int fd = ::open(m_file.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_FALSE(WriteInPlaceKeepingCopy(fd, m_file, before, Saved, m_state));
        ::close(fd);
    }
    EXPECT_FALSE(fs::exists(CopyBeside(m_file)));
    EXPECT_EQ(Content(m_file), Saved);
    // A copy of another file, or one that is no copy, is left alone and said so.
    Store(CopyBeside(m_file), "not a copy");
    const std::vector<std::string> lines = RestoreUnfinishedSave(m_file, m_state);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("not a copy of"), std::string::npos) << lines[0];
    EXPECT_EQ(Content(m_file), Saved);
    EXPECT_TRUE(fs::exists(CopyBeside(m_file)));
}

// Saves killed at random moments, on each of the ways a save writes: by a replace, in place beside a second
// hard link, and in place in a folder that takes no new file, as the unprivileged user. After each kill the
// next start runs; the file must then be wholly old or wholly new, with no temporary file or copy left.
// ZARVO_KILL_ROUNDS sets the rounds per way (tools/kill_test.sh runs 1000).
TEST_F(ProfileSafetyTest, KilledSavesLeaveWholeFiles) {
    const char* wanted = std::getenv("ZARVO_KILL_ROUNDS");
    const int rounds = wanted != nullptr ? std::atoi(wanted) : 150;
    const std::array<const char*, 4> keys{"Bouncing", "TimeLimit", "FragLimit", "SpeedLimit"};
    const auto entriesFor = [&](const std::string& value, const std::string& width) {
        std::vector<ProfileEntry> entries;
        for (const char* key : keys) entries.push_back({"Game", key, value});
        entries.push_back({"Screen", "dispX", width});
        return entries;
    };
    const auto render = [&](const std::string& value, const std::string& width) {
        std::string content = "[Screen]\r\ndispX = " + width + "\r\n[Game]\r\n";
        for (const char* key : keys) content += std::string(key) + " = " + value + "\r\n";
        // The keys first: a write cut off in the padding after them would still tear the file.
        return content + Padded("[Main]\r\ncursor = FALSE\r\n", 2'000'000);
    };
    const std::string newValue = "new-value-" + std::string(300, 'n');
    const std::string oldFile = render("old", "640");
    const std::string newFile = render(newValue, "1024");
    const std::vector<ProfileEntry> toNew = entriesFor(newValue, "1024");
    const std::vector<ProfileEntry> toOld = entriesFor("old", "640");

    const struct {
        const char* name;
        bool hardLink;
        bool lockedFolder;
    } ways[] = {{"replace", false, false}, {"hard link", true, false}, {"read-only folder", false, true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const fs::path second = m_folder / "second-name";
        Store(m_file, oldFile);
        GiveToUser(m_file);
        if (way.hardLink) {
            ASSERT_EQ(::link(m_file.c_str(), second.c_str()), 0);
        }
        if (way.lockedFolder) {
            ASSERT_EQ(::chmod(m_folder.c_str(), 0555), 0);
        }
        std::vector<std::string> expected{"config.cfg"};
        if (way.hardLink) expected.push_back("second-name");
        const fs::path state = m_state;

        // Kills fall anywhere in a save: up to twice the time one takes here.
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(SaveAsUser(m_file, toNew), 0);
        ASSERT_EQ(SaveAsUser(m_file, toOld), 0);
        const auto save =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started) / 2;
        std::mt19937 random(20240601u);
        std::uniform_int_distribution<long> delay(0, 2 * save.count());
        int tornBeforeStart = 0, torn = 0, sawNew = 0, restored = 0;
        for (int round = 0; round < rounds; ++round) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                BecomeUser();
                for (int pass = 0;; ++pass) WriteProfileStrings(pass % 2 == 0 ? toNew : toOld, m_file, state);
            }
            ::usleep(static_cast<useconds_t>(delay(random)));
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            const std::string killed = Content(m_file);
            tornBeforeStart += killed != oldFile && killed != newFile ? 1 : 0;
            restored += AsUser([&] { return static_cast<int>(RestoreUnfinishedSave(m_file, state).size()); });
            const std::string content = Content(m_file);
            torn += content != oldFile && content != newFile ? 1 : 0;
            sawNew += content == newFile ? 1 : 0;
            ASSERT_EQ(Entries(m_folder), expected) << "round " << round;
            ASSERT_TRUE(!fs::exists(m_state) || Entries(m_state).empty()) << "round " << round;
        }
        std::printf("%s: %d rounds, %d torn when killed, %d restored at the next start, %d torn after it, %d new\n",
                    way.name, rounds, tornBeforeStart, restored, torn, sawNew);
        EXPECT_EQ(torn, 0);
        EXPECT_GT(sawNew, 0) << "no kill came after a finished save";
        EXPECT_LT(sawNew, rounds) << "no kill came before a save finished";
        if (way.hardLink || way.lockedFolder) {
            EXPECT_EQ(restored, tornBeforeStart) << "each torn file restored, and only those";
        }
        ASSERT_EQ(::chmod(m_folder.c_str(), 0777), 0);
        fs::remove(second);
    }
}

}  // namespace
}  // namespace zarvo::config
