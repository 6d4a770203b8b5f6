// Tests of the settings file reader and writer: what they find, what they change and what they keep.
#include "profile_file.h"

#include "temp_folder.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo::config {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Checks the settings reader and writer against real files, byte for byte, in a temporary folder
// held by the fixture. A typical test stores raw text, calls ReadProfileString or
// WriteProfileString on the file, and compares the value or the whole file with an expected
// literal. The tables of cases pin down which line counts as the hit for a key, so that a write
// changes the very line a read would take. The remaining tests cover buffer limits, file mode,
// refused input and a write that runs out of room, where the old bytes must survive and no extra
// file may stay in the folder.
class ProfileFileTest : public ::testing::Test {
protected:
    // Truncates whatever the file held, so each row of a table starts from its own text alone.
    // Binary mode keeps CR and LF as given, and the stream closes on return, so the bytes are in
    // place before the code under test opens the file.
    void Store(const std::string& content) const {
        std::ofstream out(m_file, std::ios::binary);
        out << content;
    }

    std::string Content() const {
        std::ifstream in(m_file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Reads with the default "dflt", so that result means no hit, while an empty string means the
    // key was found with an empty value. The returned count leaves out the terminator, which must
    // stand right behind the value.
    std::string Read(std::string_view section, std::string_view key, const fs::path& file) const {
        std::array<char, 128> buffer{};
        // The span is 127 characters long and one of them goes to the terminator, so a value of
        // 200 characters comes back as its first 126.
        const std::size_t count = ReadProfileString(section, key, "dflt", std::span(buffer.data(), 127), file);
        EXPECT_EQ(buffer[count], '\0');
        return std::string(buffer.data(), count);
    }
    std::string Read(std::string_view section, std::string_view key) const { return Read(section, key, m_file); }

    // The names come in the order of the directory iterator, which is unspecified; a caller that
    // expects more than one must sort them first.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // Members are initialised in the order they are declared: the folder path is taken from m_temp
    // and the file path from the folder path, so these three must keep their order. The file
    // itself does not exist until a test stores or writes it.
    zarvo::test::TempFolder m_temp{"profile"};
    fs::path m_folder = m_temp.Path();
    fs::path m_file = m_folder / "config.cfg";
};

// One row of the read table: file text and the value expected for TimeLimit in Game. Plain C
// strings are enough here because no row contains a NUL.
struct ReadCase {
    const char* name;
    const char* content;
    const char* expected;
};

TEST_F(ProfileFileTest, FindsTheLineTheGameReads) {
    // The expected values fit one rule: a line hits when it starts with the key and has more
    // behind it, two characters after the key are dropped, then spaces are trimmed at both ends.
    // "TimeLimit = 5" leaves " 5" and gives "5"; "TimeLimit=15" loses "=1" and gives "5";
    // "TimeLimitX = 3" loses "X " and gives "= 3". A tab is not trimmed. Section and key must
    // match in case, and a repeated section is searched too when the first has no hit.
    const ReadCase cases[] = {
        {"layout of the writer", "[Game]\r\nTimeLimit = 5\r\n", "5"},
        {"missing section", "[Other]\r\nTimeLimit = 5\r\n", "dflt"},
        {"missing key", "[Game]\r\nFragLimit = 5\r\n", "dflt"},
        {"empty file", "", "dflt"},
        {"empty value", "[Game]\r\nTimeLimit = \r\n", ""},
        {"separator only", "[Game]\r\nTimeLimit =\r\n", ""},
        {"one-character value", "[Game]\r\nTimeLimit = 7\r\n", "7"},
        {"blanks around the value", "[Game]\r\nTimeLimit =   12  \r\n", "12"},
        {"last line without line end", "[Game]\r\nTimeLimit = 9", "9"},
        {"section differs in case", "[game]\r\nTimeLimit = 5\r\n", "dflt"},
        {"key differs in case", "[Game]\r\ntimelimit = 5\r\n", "dflt"},
        {"blanks inside the brackets", "[ Game ]\r\nTimeLimit = 5\r\n", "dflt"},
        {"key not at the first character", "[Game]\r\n TimeLimit = 5\r\n", "dflt"},
        {"key before any header", "TimeLimit = 5\r\n[Game]\r\n", "dflt"},
        {"comment after the bracket is no header", "[Main]\r\n[Game] ; match\r\nTimeLimit = 5\r\n", "dflt"},
        {"key alone is no hit", "[Game]\r\nTimeLimit\r\nTimeLimit = 4\r\n", "4"},
        {"first of two keys", "[Game]\r\nTimeLimit = 1\r\nTimeLimit = 2\r\n", "1"},
        {"longer key that starts with the key", "[Game]\r\nTimeLimitX = 3\r\nTimeLimit = 5\r\n", "= 3"},
        {"separator of one character", "[Game]\r\nTimeLimit=15\r\n", "5"},
        {"repeated section", "[Game]\r\nA = 1\r\n[Main]\r\nTimeLimit = 1\r\n[Game]\r\nTimeLimit = 5\r\n", "5"},
        {"comments and other keys", "; note\r\n[Game]\r\n# x\r\nBouncing = .8\r\nTimeLimit = 6\r\n", "6"},
        {"bare CR ends a line", "[Game]\rTimeLimit = 5\r", "5"},
        {"lone LF ends a line", "[Game]\nTimeLimit = 5\n", "5"},
        {"tab stays in the value", "[Game]\r\nTimeLimit = \t5 \r\n", "\t5"},
    };
    for (const ReadCase& c : cases) {
        Store(c.content);
        EXPECT_EQ(Read("Game", "TimeLimit"), c.expected) << c.name;
    }
}

TEST_F(ProfileFileTest, MissingFileOrFolderGivesTheDefault) {
    EXPECT_EQ(Read("Game", "TimeLimit"), "dflt");
    // Here the parent folder is missing as well, which must look the same to the caller as a
    // missing file.
    EXPECT_EQ(Read("Game", "TimeLimit", m_folder / "kestrum" / "config.cfg"), "dflt");
}

TEST_F(ProfileFileTest, CutsValuesToTheBuffer) {
    const std::string value(200, 'x');
    Store("[Game]\r\nTimeLimit = " + value + "\r\n");
    EXPECT_EQ(Read("Game", "TimeLimit"), std::string(126, 'x'));

    // A span of 4 holds three characters and the terminator; a span of 1 has room for the
    // terminator alone and returns 0.
    std::array<char, 4> small{};
    EXPECT_EQ(ReadProfileString("Game", "TimeLimit", "", std::span(small.data(), 4), m_file), 3u);
    EXPECT_STREQ(small.data(), "xxx");
    EXPECT_EQ(ReadProfileString("Game", "TimeLimit", "", std::span(small.data(), 1), m_file), 0u);
    EXPECT_EQ(small[0], '\0');
    // The default is cut by the same limit as a value from the file: 300 characters into a span of
    // 4 give 3.
    EXPECT_EQ(ReadProfileString("Game", "Missing", std::string(300, 'd'), std::span(small.data(), 4), m_file), 3u);
}

// One row of the write table. The texts are std::string, unlike those of the read table, because
// some rows carry a NUL that a C string would end at.
struct WriteCase {
    const char* name;
    std::string before;
    std::string key;
    std::string value;
    std::string after;
};

TEST_F(ProfileFileTest, WritesTheKeyAndKeepsEveryOtherLine) {
    const char* shipped =
        "; shipped with the game\r\n[Game]\r\nBouncing = .8\r\nTimeLimit = 0\r\n\r\n[Main]\r\ncursor = FALSE\r\n";
    // The line a read would hit is rewritten whole as "key = value" but keeps its own line end. A
    // new key goes behind the last line of the first matching section, before a trailing blank
    // line, and takes the first line end found in the file: "[Game]\nA = 1\r\n" gains a line ended
    // by LF. If a longer key such as TimeLimitOld would be hit first, the new line goes before it,
    // since a later one would never be read.
    const WriteCase cases[] = {
        {"existing key", shipped, "TimeLimit", "7",
         "; shipped with the game\r\n[Game]\r\nBouncing = .8\r\nTimeLimit = 7\r\n\r\n[Main]\r\ncursor = FALSE\r\n"},
        {"new key goes to the end of its section", shipped, "FragLimit", "3",
         "; shipped with the game\r\n[Game]\r\nBouncing = .8\r\nTimeLimit = 0\r\nFragLimit = 3\r\n\r\n[Main]\r\ncursor = FALSE\r\n"},
        {"new section at the end", "[Main]\r\ncursor = FALSE\r\n", "TimeLimit", "5",
         "[Main]\r\ncursor = FALSE\r\n[Game]\r\nTimeLimit = 5\r\n"},
        {"last line without line end is ended first", "[Main]\r\ncursor = FALSE", "TimeLimit", "5",
         "[Main]\r\ncursor = FALSE\r\n[Game]\r\nTimeLimit = 5\r\n"},
        {"new key after a section's last line without line end", "[Game]\r\nBouncing = 1", "TimeLimit", "5",
         "[Game]\r\nBouncing = 1\r\nTimeLimit = 5\r\n"},
        {"key on the last line without line end", "[Game]\r\nTimeLimit = 2", "TimeLimit", "5",
         "[Game]\r\nTimeLimit = 5\r\n"},
        {"key found in the repeated section", "[Game]\r\nA = 1\r\n[Main]\r\n[Game]\r\nTimeLimit = 2\r\n", "TimeLimit",
         "5", "[Game]\r\nA = 1\r\n[Main]\r\n[Game]\r\nTimeLimit = 5\r\n"},
        {"new key in the first occurrence", "[Game]\r\nA = 1\r\n[Main]\r\n[Game]\r\nB = 2\r\n", "TimeLimit", "5",
         "[Game]\r\nA = 1\r\nTimeLimit = 5\r\n[Main]\r\n[Game]\r\nB = 2\r\n"},
        {"key in another case is another key", "[Game]\r\ntimelimit = 2\r\n", "TimeLimit", "5",
         "[Game]\r\ntimelimit = 2\r\nTimeLimit = 5\r\n"},
        {"line the game would read is the one replaced", "[Game]\r\nTimeLimit=2\r\n", "TimeLimit", "5",
         "[Game]\r\nTimeLimit = 5\r\n"},
        {"longer key read first stays, the key goes before it", "[Game]\r\nTimeLimitOld = 2\r\nTimeLimit = 1\r\n",
         "TimeLimit", "5", "[Game]\r\nTimeLimit = 5\r\nTimeLimitOld = 2\r\nTimeLimit = 1\r\n"},
        {"key inserted before a longer one is then the one replaced", "[Game]\r\nTimeLimit = 5\r\nTimeLimitOld = 2\r\n",
         "TimeLimit", "6", "[Game]\r\nTimeLimit = 6\r\nTimeLimitOld = 2\r\n"},
        {"LF-only file", "[Game]\nTimeLimit = 2\nBouncing = 1\n[Main]\n", "TimeLimit", "5",
         "[Game]\nTimeLimit = 5\nBouncing = 1\n[Main]\n"},
        {"new key after a line ended by LF", "[Game]\nBouncing = 1\n", "TimeLimit", "5",
         "[Game]\nBouncing = 1\nTimeLimit = 5\n"},
        {"new section in an LF file", "[Main]\ncursor = FALSE", "TimeLimit", "5",
         "[Main]\ncursor = FALSE\n[Game]\nTimeLimit = 5\n"},
        {"a rewritten line keeps its own end, new lines take the first", "[Game]\r\nA = 1\nTimeLimit = 2\r\n",
         "TimeLimit", "5", "[Game]\r\nA = 1\nTimeLimit = 5\r\n"},
        {"new key in a mixed file", "[Game]\nA = 1\r\n", "TimeLimit", "5", "[Game]\nA = 1\r\nTimeLimit = 5\n"},
        {"lone CR file", "[Game]\rA = 1\r", "TimeLimit", "5", "[Game]\rA = 1\rTimeLimit = 5\r"},
        {"a NUL in a value is an ordinary byte", "[Game]\r\nTimeLimit = 1\r\n", "TimeLimit", "5\0junk"s,
         "[Game]\r\nTimeLimit = 5\0junk\r\n"s},
        {"other line ends and odd bytes kept", "[Game]\rX = \xE9\xFF\r\n\r\nTimeLimit = 1\r\n", "TimeLimit", " ",
         "[Game]\rX = \xE9\xFF\r\n\r\nTimeLimit =  \r\n"},
    };
    for (const WriteCase& c : cases) {
        Store(c.before);
        // This function returns nonzero for success and 0 for failure, the reverse of the error
        // code from WriteProfileStrings.
        EXPECT_NE(WriteProfileString("Game", c.key, c.value, m_file), 0) << c.name;
        EXPECT_EQ(Content(), c.after) << c.name;
    }
}

TEST_F(ProfileFileTest, CreatesTheFileAndReadsBackWhatItWrote) {
    ASSERT_NE(WriteProfileString("Screen", "dispX", "1024", m_file), 0);
    ASSERT_NE(WriteProfileString("Screen", "dispY", "768", m_file), 0);
    // The file keeps all 200 digits; the cut to 126 below comes from the reader's buffer, not from
    // the writer.
    ASSERT_NE(WriteProfileString("Game", "TimeLimit", std::string(200, '9'), m_file), 0);
    EXPECT_EQ(Content(),
              "[Screen]\r\ndispX = 1024\r\ndispY = 768\r\n[Game]\r\nTimeLimit = " + std::string(200, '9') + "\r\n");
    EXPECT_EQ(Read("Screen", "dispX"), "1024");
    EXPECT_EQ(Read("Screen", "dispY"), "768");
    EXPECT_EQ(Read("Game", "TimeLimit"), std::string(126, '9'));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"config.cfg"});
}

TEST_F(ProfileFileTest, KeepsThePermissionsOfTheFile) {
    Store("[Game]\r\nTimeLimit = 1\r\n");
    // A save may put a new file in the place of the old one, so the mode has to be carried over.
    // 0640 differs from the 0644 that a new file gets under the common umask of 022, which makes a
    // lost mode visible.
    ASSERT_EQ(::chmod(m_file.c_str(), 0640), 0);
    ASSERT_NE(WriteProfileString("Game", "TimeLimit", "2", m_file), 0);
    struct stat after {};
    ASSERT_EQ(::stat(m_file.c_str(), &after), 0);
    // The mask drops the file type bits and leaves the permission bits with set-user-ID,
    // set-group-ID and sticky.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

TEST_F(ProfileFileTest, FailedWritesChangeNothing) {
    const fs::path inMissingFolder = m_folder / "kestrum" / "config.cfg";
    EXPECT_EQ(WriteProfileString("Game", "TimeLimit", "5", inMissingFolder), 0);
    // The writer makes a missing file but not a missing folder.
    EXPECT_FALSE(fs::exists(m_folder / "kestrum"));

    const std::string shipped = "[Game]\r\nTimeLimit = 1\r\n";
    Store(shipped);
    // CR and LF each end a line for the reader, so either one inside a value would split it; the
    // first value would even open a new [Main] section.
    for (const std::string& value :
         {std::string("5\r\n[Main]"), std::string("5\ncursor = FALSE"), std::string("5\r")}) {
        EXPECT_EQ(WriteProfileString("Game", "TimeLimit", value, m_file), 0);
    }
    EXPECT_EQ(WriteProfileString("Ga\r\nme", "TimeLimit", "5", m_file), 0);
    EXPECT_EQ(WriteProfileString("Game", "", "5", m_file), 0);
    EXPECT_EQ(WriteProfileString("", "TimeLimit", "5", m_file), 0);
    // The explicit length of 10 keeps the NUL inside the key. A NUL is refused in a key, though
    // the write table accepts one in a value.
    EXPECT_EQ(WriteProfileString("Game", std::string("Time\0Limit", 10), "5", m_file), 0);
    EXPECT_EQ(Content(), shipped);

    const fs::path folderInTheWay = m_folder / "taken";
    fs::create_directory(folderInTheWay);
    EXPECT_EQ(WriteProfileString("Game", "TimeLimit", "5", folderInTheWay), 0);
    EXPECT_TRUE(fs::is_directory(folderInTheWay));

    // Besides the file and the folder made here nothing may remain, so a refused write must not
    // leave a temporary file behind.
    std::vector<std::string> entries = FolderEntries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"config.cfg", "taken"}));
}

// A full disk, simulated by a file size limit in a child process: the write fails and the old file stays.
TEST_F(ProfileFileTest, FullDiskKeepsTheOldFile) {
    const std::string shipped = "[Game]\r\nTimeLimit = 1\r\n";
    Store(shipped);
    // The limit applies to the whole process and a lowered hard limit cannot be raised again
    // without privilege, so it is set in a child. The child leaves through _exit, which skips the
    // exit handlers and destructors it shares with the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Sixteen bytes are fewer than the 23 of the old file and the 122 of the new content, so
        // no complete version can be written. With SIGXFSZ ignored, the write returns an error
        // instead of ending the child.
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(WriteProfileString("Game", "TimeLimit", std::string(100, '7'), m_file) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The child turns the result round: it exits with 0 when the write reported failure, and with
    // 1 when it claimed success.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was reported as done";
    EXPECT_EQ(Content(), shipped);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"config.cfg"});
}

}  // namespace
}  // namespace zarvo::config
