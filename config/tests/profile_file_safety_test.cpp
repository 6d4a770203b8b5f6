// Tests of the writer on awkward files: permissions, links, files that are no files, temporary files and kills.
#include "profile_file.h"

#include "temp_folder.h"

#include <array>
#include <cerrno>
#include <chrono>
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
constexpr uid_t kUser = 65534;
constexpr gid_t kUserGroup = 65534;

bool IsRoot() { return ::geteuid() == 0; }

const std::string kShipped = "[Screen]\r\ndispX = 800\r\n[Game]\r\nTimeLimit = 1\r\n";
const std::vector<ProfileEntry> kSave{{"Game", "TimeLimit", "5"}, {"Screen", "dispX", "1024"}};
const std::string kSaved = "[Screen]\r\ndispX = 1024\r\n[Game]\r\nTimeLimit = 5\r\n";

class ProfileSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);  // the unprivileged user works in it too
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
    static int SaveAsUser(const fs::path& file, const std::vector<ProfileEntry>& entries = kSave,
                          const std::function<void()>& prepare = {}) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (IsRoot() && (::setgroups(0, nullptr) != 0 || ::setresgid(kUserGroup, kUserGroup, kUserGroup) != 0 ||
                             ::setresuid(kUser, kUser, kUser) != 0)) {
                ::_exit(250);
            }
            if (prepare) {
                prepare();
            }
            ::_exit(WriteProfileStrings(entries, file).value());
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 250) << "could not become the unprivileged user";
        return WEXITSTATUS(status);
    }

    // Gives a path to the unprivileged user, who owns it then as a user owns their own files.
    static void GiveToUser(const fs::path& path) {
        if (IsRoot()) {
            ASSERT_EQ(::lchown(path.c_str(), kUser, kUserGroup), 0);
        }
    }

    zarvo::test::TempFolder temp_{"safety"};
    fs::path folder_ = temp_.Path();
    fs::path file_ = folder_ / "config.cfg";
};

// A file the user may not write is refused and stays as it was; a read-only mode binds root as well.
TEST_F(ProfileSafetyTest, RefusesFilesTheUserMayNotWrite) {
    Store(file_, kShipped);
    GiveToUser(file_);
    ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
    EXPECT_EQ(SaveAsUser(file_), EACCES);
    EXPECT_EQ(WriteProfileStrings(kSave, file_), std::error_code(EACCES, std::generic_category())) << "as this user";
    EXPECT_EQ(Content(file_), kShipped);
    EXPECT_EQ(Info(file_).st_mode & 07777, 0444u);

    if (IsRoot()) {  // another user's file, writable only by its owner
        ASSERT_EQ(::chown(file_.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);
        EXPECT_EQ(SaveAsUser(file_), EACCES);
        EXPECT_EQ(Content(file_), kShipped);
    }
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"config.cfg"});
}

// Without leave to make a file beside it, a writable file is saved in place; a missing one cannot be made.
TEST_F(ProfileSafetyTest, LockedFolderSavesInPlace) {
    Store(file_, kShipped);
    GiveToUser(file_);
    ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);
    const ino_t inode = Info(file_).st_ino;
    ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
    EXPECT_EQ(SaveAsUser(file_), 0);
    EXPECT_EQ(Content(file_), kSaved);
    EXPECT_EQ(Info(file_).st_ino, inode);
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"config.cfg"});

    const fs::path missing = folder_ / "other.cfg";
    EXPECT_EQ(SaveAsUser(missing), EACCES);
    EXPECT_FALSE(fs::exists(missing));
    ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
}

// A save in place that fails on the way is undone: the old content is written back.
TEST_F(ProfileSafetyTest, FailedSaveInPlaceKeepsTheOldContent) {
    Store(file_, kShipped);
    ASSERT_EQ(::link(file_.c_str(), (folder_ / "second-name").c_str()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kShipped.size(), kShipped.size()};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(WriteProfileStrings(std::vector<ProfileEntry>{{"Game", "TimeLimit", std::string(100, '7')}}, file_)
                    .value());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EFBIG);
    EXPECT_EQ(Content(file_), kShipped);
}

// The owner and the group of the file stay; where a new file could not get them, the file is written in place.
TEST_F(ProfileSafetyTest, KeepsOwnerGroupAndMode) {
    if (!IsRoot()) {
        GTEST_SKIP() << "files of other owners need root to make";
    }
    Store(file_, kShipped);
    ASSERT_EQ(::chown(file_.c_str(), kUser, kUserGroup), 0);
    ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);
    const ino_t before = Info(file_).st_ino;
    ASSERT_FALSE(WriteProfileStrings(kSave, file_));  // root saves a user's file: replaced, still the user's
    struct stat after = Info(file_);
    EXPECT_EQ(after.st_uid, kUser);
    EXPECT_EQ(after.st_gid, kUserGroup);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before);
    EXPECT_EQ(Content(file_), kSaved);

    // The user's own file in a group they do not belong to: a new file could not have that group.
    Store(file_, kShipped);
    ASSERT_EQ(::chown(file_.c_str(), kUser, 0), 0);
    ASSERT_EQ(::chmod(file_.c_str(), 0664), 0);
    const ino_t inode = Info(file_).st_ino;
    EXPECT_EQ(SaveAsUser(file_), 0);
    after = Info(file_);
    EXPECT_EQ(after.st_ino, inode);
    EXPECT_EQ(after.st_gid, 0u);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(Content(file_), kSaved);
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"config.cfg"});
}

// A link is written through to its target and stays a link; other hard links go on seeing the file.
TEST_F(ProfileSafetyTest, WritesThroughLinks) {
    const fs::path elsewhere = folder_ / "real";
    fs::create_directory(elsewhere);
    const fs::path target = elsewhere / "settings.cfg";
    Store(target, kShipped);
    fs::create_symlink("real/settings.cfg", file_);
    ASSERT_FALSE(WriteProfileStrings(kSave, file_));
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(fs::read_symlink(file_), "real/settings.cfg");
    EXPECT_EQ(Content(target), kSaved);

    // A link to a link to a missing file: the file is made where the links end.
    fs::remove(target);
    const fs::path middle = folder_ / "middle.cfg";
    fs::create_symlink(target, middle);
    fs::remove(file_);
    fs::create_symlink(middle, file_);
    ASSERT_FALSE(WriteProfileStrings(kSave, file_));
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_TRUE(fs::is_symlink(middle));
    EXPECT_EQ(Content(target), "[Game]\r\nTimeLimit = 5\r\n[Screen]\r\ndispX = 1024\r\n");
    EXPECT_EQ(Entries(elsewhere), std::vector<std::string>{"settings.cfg"});

    fs::remove(file_);
    fs::create_symlink("config.cfg", file_);  // a loop
    EXPECT_EQ(WriteProfileStrings(kSave, file_), std::error_code(ELOOP, std::generic_category()));

    fs::remove(file_);
    Store(file_, kShipped);
    const fs::path second = folder_ / "second.cfg";
    ASSERT_EQ(::link(file_.c_str(), second.c_str()), 0);
    ASSERT_FALSE(WriteProfileStrings(kSave, file_));
    EXPECT_EQ(Content(second), kSaved);
    EXPECT_EQ(Info(file_).st_ino, Info(second).st_ino);
}

// A FIFO, a device or a folder is never opened: reading gives the defaults at once, writing is refused.
TEST_F(ProfileSafetyTest, LeavesWhatIsNoRegularFileAlone) {
    const fs::path fifo = folder_ / "fifo.cfg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const fs::path device = folder_ / "device.cfg";
    fs::create_symlink("/dev/null", device);
    const fs::path folder = folder_ / "folder.cfg";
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
        EXPECT_EQ(WriteProfileStrings(kSave, c.path), std::error_code(c.error, std::generic_category())) << c.path;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(device));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Entries(folder_), (std::vector<std::string>{"device.cfg", "fifo.cfg", "folder.cfg"}));
}

// A value that would break its line refuses the whole write; the caller leaves such values out.
TEST_F(ProfileSafetyTest, RefusesAValueThatBreaksItsLine) {
    Store(file_, kShipped);
    const std::vector<ProfileEntry> entries{{"Game", "TimeLimit", "5"}, {"Game", "FragLimit", "1\r\n[Main]"}};
    EXPECT_EQ(WriteProfileStrings(entries, file_), std::error_code(EINVAL, std::generic_category()));
    EXPECT_EQ(Content(file_), kShipped);
    EXPECT_FALSE(FitsOnOneLine(std::string("a\0b", 3)));
    EXPECT_FALSE(FitsOnOneLine("a\nb"));
    EXPECT_TRUE(FitsOnOneLine(" a\tb "));
}

// Temporary files of killed saves go at the next save once older than a minute; nothing else is touched.
TEST_F(ProfileSafetyTest, RemovesStaleTemporaryFilesOnly) {
    Store(file_, kShipped);
    EXPECT_EQ(TempPrefix(file_), ".config.cfg.zarvo-tmp-");
    const auto age = [&](const std::string& name, int seconds) {
        const timespec now{::time(nullptr) - seconds, 0};
        const timespec times[2] = {now, now};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder_ / name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
    };
    for (const char* name : {".config.cfg.zarvo-tmp-old123", ".config.cfg.zarvo-tmp-new123", "config.cfg.backup",
                             "config.cfg.Ab12Cd", ".other.cfg.zarvo-tmp-old123"}) {
        Store(folder_ / name, "x");
        age(name, 120);
    }
    age(".config.cfg.zarvo-tmp-new123", 10);
    fs::create_directory(folder_ / ".config.cfg.zarvo-tmp-folder");
    age(".config.cfg.zarvo-tmp-folder", 120);
    ASSERT_FALSE(WriteProfileStrings(kSave, file_));
    EXPECT_EQ(Entries(folder_), (std::vector<std::string>{".config.cfg.zarvo-tmp-folder",
                                                          ".config.cfg.zarvo-tmp-new123", ".other.cfg.zarvo-tmp-old123",
                                                          "config.cfg", "config.cfg.Ab12Cd", "config.cfg.backup"}));
    EXPECT_EQ(Content(file_), kSaved);
}

// A writer killed at random moments during whole saves leaves the file wholly old or wholly new, and the
// temporary files it leaves are gone, once aged past a minute, after the next save.
TEST_F(ProfileSafetyTest, KilledSavesLeaveWholeFiles) {
    const std::array<const char*, 4> keys{"Bouncing", "TimeLimit", "FragLimit", "SpeedLimit"};
    const auto entriesFor = [&](const std::string& value, const std::string& width) {
        std::vector<ProfileEntry> entries;
        for (const char* key : keys) {
            entries.push_back({"Game", key, value});
        }
        entries.push_back({"Screen", "dispX", width});
        return entries;
    };
    const auto render = [&](const std::string& value, const std::string& width) {
        std::string content = "; kept\r\n[Screen]\r\ndispX = " + width + "\r\n[Game]\r\n";
        for (const char* key : keys) {
            content += std::string(key) + " = " + value + "\r\n";
        }
        return content + "[Main]\r\ncursor = FALSE\r\n";
    };
    const std::string oldFile = render("old", "640");
    const std::string newFile = render("new-value-" + std::string(300, 'n'), "1024");
    const std::vector<ProfileEntry> toNew = entriesFor("new-value-" + std::string(300, 'n'), "1024");
    const std::vector<ProfileEntry> toOld = entriesFor("old", "640");
    const std::string prefix = TempPrefix(file_);

    std::mt19937 random(20240601u);
    std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
    int leftTemps = 0;
    int sawNew = 0;
    for (int round = 0; round < 1000; ++round) {
        Store(file_, oldFile);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int pass = 0;; ++pass) {
                WriteProfileStrings(pass % 2 == 0 ? toNew : toOld, file_);
            }
        }
        ::usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        const std::string content = Content(file_);
        ASSERT_TRUE(content == oldFile || content == newFile) << "round " << round << ":\n" << content;
        sawNew += content == newFile ? 1 : 0;
        for (const std::string& name : Entries(folder_)) {
            if (name != "config.cfg") {
                ASSERT_TRUE(name.starts_with(prefix)) << name;
                ++leftTemps;
                const timespec old{::time(nullptr) - 120, 0};
                const timespec times[2] = {old, old};
                ASSERT_EQ(::utimensat(AT_FDCWD, (folder_ / name).c_str(), times, 0), 0);
            }
        }
        ASSERT_FALSE(WriteProfileStrings(toOld, file_));
        ASSERT_EQ(Entries(folder_), std::vector<std::string>{"config.cfg"}) << "round " << round;
    }
    EXPECT_GT(sawNew, 0) << "no kill came after a finished save";
    EXPECT_GT(leftTemps, 0) << "no kill came during a save";
}

}  // namespace
}  // namespace zarvo::config
