// The game's network options on its command line: what is taken, and what gives the usage line.
#include "net_startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvo::sdl {
namespace {

// Runs ParseNetOptions on a word list as if it had been typed after the program's name, so each
// test lists only the options. The list is taken by value because the parser gets writable
// pointers into its strings, which live until the call returns.
std::optional<NetOptions> Parse(std::vector<std::string> words) {
    // Goes in before any pointer is taken, since inserting moves the strings and would leave
    // earlier pointers dangling.
    words.insert(words.begin(), "zarvo");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    return ParseNetOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(NetOptions, CodeAndDelayFollowEitherRoleInEitherOrderOnce) {
    const auto both = Parse({"--join", "box:4000", "--delay", "0", "--code", "word"});
    ASSERT_TRUE(both);
    EXPECT_TRUE(both->join);
    EXPECT_EQ(both->delay, 0);
    EXPECT_EQ(both->code, "word");
    const auto host = Parse({"--host", "--code", "word", "--delay", "10"});
    ASSERT_TRUE(host);
    EXPECT_TRUE(host->host);
    EXPECT_EQ(host->delay, 10);
    EXPECT_FALSE(Parse({"--host"})->delay) << "no --delay: the settings decide";

    // With 0 and 10 accepted above, 11 and -1 fall just outside the range at either end. The last
    // two rows lack a role and a value for --delay.
    for (const std::vector<std::string>& refused : std::vector<std::vector<std::string>>{
             {"--host", "--delay", "11"},
             {"--host", "--delay", "-1"},
             {"--host", "--delay", "1x"},
             {"--host", "--delay", ""},
             {"--host", "--delay", "1", "--delay", "2"},
             {"--delay", "1"},
             {"--join", "box", "--delay"},
         }) {
        std::string line;
        for (const std::string& w : refused) line += w + " ";
        EXPECT_FALSE(Parse(refused)) << line;
    }
}

}  // namespace
}  // namespace zarvo::sdl
