// The settings file's line rules that the game and the settings tool share.
#include "common/settings_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zarvo::settings_text {
namespace {

using Lines = std::vector<std::string>;

// Runs the rules for settings text over small tables: how content splits into lines, what counts
// as a header or key line, and how a value becomes a number. Where two routes lead to one answer,
// both get the same content: SettingsLines in memory beside ReadLines over a stream, and
// FindKeyLine with its offsets beside KeySearch fed line by line. LinesOf and StreamedLinesOf
// gather the lines of either route into vectors that compare directly.
Lines LinesOf(std::string_view content) {
    Lines texts;
    // AtEnd is asked before Next, so empty content gives no line at all instead of one empty line.
    for (SettingsLines lines(content); !lines.AtEnd();) texts.emplace_back(lines.TextOf(lines.Next()));
    return texts;
}

// Copies each text out of the callback, so the result does not depend on how long the view stays
// valid. Returning true asks for the next line.
Lines StreamedLinesOf(const std::string& content) {
    std::istringstream in(content);
    Lines texts;
    ReadLines(in, [&](std::string_view text) {
        texts.emplace_back(text);
        return true;
    });
    return texts;
}

struct SplitCase {
    const char* name;
    // A std::string and not a literal pointer, because one case holds a NUL byte and needs its
    // length given.
    std::string content;
    Lines lines;
};

// Only a CR directly followed by LF counts as one end. In "a\r\r\nb" the first CR ends "a", the CR
// LF after it ends an empty line, and "b" remains. An end at the very end of the content opens no
// further line.
const SplitCase SplitCases[] = {
    {"empty content has no line", "", {}},
    {"one empty line", "\r\n", {""}},
    {"last line without end", "a\r\nb", {"a", "b"}},
    {"lone CR and lone LF", "a\rb\nc", {"a", "b", "c"}},
    {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
    {"CR CR LF is two ends", "a\r\r\nb", {"a", "", "b"}},
    {"CR at the very end", "a\r", {"a"}},
    {"NUL bytes belong to the line", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
};

TEST(SettingsTextTest, LinesEndAtCrLfOrTheirPair) {
    for (const SplitCase& c : SplitCases) {
        EXPECT_EQ(LinesOf(c.content), c.lines) << c.name;
        EXPECT_EQ(StreamedLinesOf(c.content), c.lines) << c.name << " (streamed)";
    }

    const std::string content = "ab\r\ncd\ref";
    SettingsLines lines(content);
    // Declarators in one declaration are initialised from left to right, so the three Next calls
    // run in file order.
    const SettingsLine first = lines.Next(), second = lines.Next(), third = lines.Next();
    EXPECT_TRUE(lines.AtEnd());
    // Begin and TextEnd enclose the text, and End is where the next line begins. "ab" fills 0 and
    // 1 and its CR LF fills 2 and 3, hence 0, 2, 4. The last line has no end mark, so its TextEnd
    // and End are both 9.
    EXPECT_EQ((std::vector<size_t>{first.Begin, first.TextEnd, first.End}), (std::vector<size_t>{0, 2, 4}));
    EXPECT_EQ((std::vector<size_t>{second.Begin, second.TextEnd, second.End}), (std::vector<size_t>{4, 6, 7}));
    EXPECT_EQ((std::vector<size_t>{third.Begin, third.TextEnd, third.End}), (std::vector<size_t>{7, 9, 9}));
}

// The stream's first block is 64 KiB: lines and CR LF pairs that straddle it, and lines longer than a block.
TEST(SettingsTextTest, StreamedLinesAcrossBlocks) {
    constexpr size_t FirstBlock = size_t{1} << 16, Block = size_t{1} << 20;
    for (size_t shift : {size_t{0}, size_t{1}, size_t{2}}) {
        // Shift 0 gives 65535 bytes of padding, so CR is the last byte of the first block and LF
        // the first of the next. Shift 1 ends the block with the LF, and shift 2 ends it one byte
        // into "next".
        const std::string padding(FirstBlock - 1 - shift, 'x');
        const std::string content = padding + "\r\nnext\r" + std::string(3 * Block, 'y') + "\nlast";
        EXPECT_EQ(StreamedLinesOf(content), LinesOf(content)) << "shift " << shift;
    }
    std::istringstream empty("");
    // False here comes from the empty stream, not from the callback. The stream further down gives
    // true although its callback stops it early.
    EXPECT_FALSE(ReadLines(empty, [](std::string_view) { return true; }));

    std::istringstream in("a\r\nb\r\nc\r\n");
    Lines seen;
    EXPECT_TRUE(ReadLines(in, [&](std::string_view text) {
        seen.emplace_back(text);
        // The line that makes the callback return false has already been delivered, so "b" is in
        // the list and "c" is not.
        return text != "b";
    }));
    EXPECT_EQ(seen, (Lines{"a", "b"})) << "stops when told to";
}

TEST(SettingsTextTest, HeadersKeyLinesAndValues) {
    EXPECT_TRUE(IsSectionHeader("[Screen]"));
    EXPECT_TRUE(IsSectionHeader("[]"));
    // One bracket cannot serve as both the opening and the closing one, so a header needs at least
    // two characters.
    EXPECT_FALSE(IsSectionHeader("["));
    EXPECT_FALSE(IsSectionHeader("[Screen] ;x"));
    EXPECT_EQ(SectionName("[ Screen ]"), " Screen ");

    EXPECT_TRUE(IsKeyLine("dispX = 800", "dispX"));
    EXPECT_TRUE(IsKeyLine("dispXY = 5", "dispX")) << "only the beginning of the line is compared";
    // Without an equals sign the line is no key line, even when the key matches in full.
    EXPECT_FALSE(IsKeyLine("dispX", "dispX"));
    EXPECT_FALSE(IsKeyLine("DISPX = 800", "dispX"));
    EXPECT_FALSE(IsKeyLine(" dispX = 800", "dispX"));

    // The value starts two characters after the key, whatever those two are. The key has 5
    // characters, so the value starts at index 7: "dispX = 800" gives " 800" with its blank, and
    // "dispX=1024" gives "024".
    EXPECT_EQ(ValueAfterKey("dispX = 800", "dispX"), " 800");
    EXPECT_EQ(ValueAfterKey("dispX=1024", "dispX"), "024");
    EXPECT_EQ(ValueAfterKey("dispX=8", "dispX"), "");
    // Only one character follows the key here, which is no value at all, unlike the empty value in
    // the check above.
    EXPECT_EQ(ValueAfterKey("dispX=", "dispX"), std::nullopt);
}

// The offsets the settings tool edits by and the one-pass search the game reads by find the same line.
TEST(SettingsTextTest, FirstKeyLineOfTheSection) {
    struct Case {
        const char* name;
        std::string content;
        // The full text of the expected line, or nothing when neither search may find one.
        std::optional<std::string> line;
    } cases[] = {
        {"plain", "[Screen]\r\ndispX = 800\r\n", "dispX = 800"},
        {"before any header", "dispX = 1\r\n[Screen]\r\n", std::nullopt},
        {"other section", "[Game]\r\ndispX = 1\r\n", std::nullopt},
        {"section differs in case", "[screen]\r\ndispX = 1\r\n", std::nullopt},
        {"blanks in brackets", "[ Screen ]\r\ndispX = 1\r\n", std::nullopt},
        {"comment after the bracket keeps the section", "[Screen]\r\n[Game] ; no\r\ndispX = 2\r\n", "dispX = 2"},
        {"repeated section in file order", "[Screen]\r\na\r\n[Game]\r\n[Screen]\r\ndispX = 3\r\ndispX = 4\r\n",
         "dispX = 3"},
        {"key alone is passed over", "[Screen]\r\ndispX\r\ndispX = 4\r\n", "dispX = 4"},
        {"longer key first", "[Screen]\r\ndispXY = 5\r\ndispX = 800\r\n", "dispXY = 5"},
        {"a header is never a key line", "[Screen]\r\n[dispX = 8]\r\n", std::nullopt},
        {"last line without end", "[Screen]\ndispX = 5", "dispX = 5"},
        {"empty content", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto line = FindKeyLine(c.content, "Screen", "dispX");
        const std::optional<std::string> text =
            line ? std::optional<std::string>(c.content.substr(line->Begin, line->TextEnd - line->Begin))
                 : std::nullopt;
        EXPECT_EQ(text, c.line) << c.name;

        // The first pair has the same key in another section, so a search that ignored sections
        // would hand its line to the wrong slot.
        KeySearch search({{"Game", "dispX"}, {"Screen", "dispX"}});
        std::istringstream in(c.content);
        ReadLines(in, [&](std::string_view t) { return search.Take(t); });
        // Hit takes the position of the pair in the constructor's list, so 1 is Screen and dispX.
        EXPECT_EQ(search.Hit(1), c.line) << c.name << " (search)";
    }
    EXPECT_TRUE(FindKeyLine("[]\r\ndispX = 9\r\n", "", "dispX")) << "an empty header names the empty section";
}

TEST(SettingsTextTest, KeySearchStopsOnceEveryKeyHasItsLine) {
    KeySearch search({{"Screen", "dispX"}, {"Game", "Bouncing"}, {"Main", "cursor"}});
    const std::string content =
        "[Screen]\r\ndispX = 1\r\n[Game]\r\nBouncing = 1\r\n[Main]\r\ncursor = x\r\n[Screen]\r\ndispX = 2\r\n";
    std::istringstream in(content);
    Lines seen;
    ReadLines(in, [&](std::string_view text) {
        seen.emplace_back(text);
        // The line is recorded before Take decides, so the last one seen is the line at which the
        // search was complete. The second [Screen] is never reached.
        return search.Take(text);
    });
    EXPECT_EQ(seen.back(), "cursor = x");
    EXPECT_EQ(search.Hit(0), "dispX = 1");
    EXPECT_EQ(search.Hit(1), "Bouncing = 1");
    EXPECT_EQ(search.Hit(2), "cursor = x");
}

// Leading blanks and tabs are skipped and the longest fitting beginning counts. An exponent needs
// digits, so "7e+" is 7. A point with no digit after it ends the number, so "5.e3" is 5 and not
// 5000.
TEST(SettingsTextTest, LeadingNumberStopsAtTheFirstCharacterThatDoesNotFit) {
    struct Case {
        const char* text;
        double number;
    } cases[] = {
        {"  12.5abc", 12.5}, {"-3e2x", -300.0}, {"7e+", 7.0},    {"\t4", 4.0},  {"x4", 0.0},
        {"", 0.0},           {".5", 0.5},       {"5.", 5.0},     {"5.e3", 5.0}, {"- 3", 0.0},
        {"+.25", 0.25},      {"1E2", 100.0},    {"1e-400", 0.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.number) << '"' << c.text << '"';
    // Too large a size gives infinity with the sign kept, and too small a size gives zero. The
    // long digit strings below reach the same limits without an exponent.
    EXPECT_EQ(LeadingNumber("1e400"), HUGE_VAL);
    EXPECT_EQ(LeadingNumber("-1e400"), -HUGE_VAL);
    EXPECT_EQ(LeadingNumber("1" + std::string(400, '0')), HUGE_VAL);
    EXPECT_EQ(LeadingNumber("0." + std::string(400, '0') + "1"), 0.0);
}

TEST(SettingsTextTest, WholeNumberTakesOneSignAndDigitsWithin32Bits) {
    using enum WholeNumberFault;
    struct Case {
        std::string text;
        int32_t value;
        WholeNumberFault fault;
    } cases[] = {
        {"0", 0, None},
        {"+1", 1, None},
        {"-0", 0, None},
        {"2147483647", INT32_MAX, None},
        {"-2147483648", INT32_MIN, None},
        {std::string(200, '0') + "60", 60, None},  // leading zeros are no overflow
        {"2147483648", 0, TooLarge},
        {"-2147483649", 0, TooLarge},
        {"99999999999", 0, TooLarge},
        {"", 0, NotANumber},
        {"+", 0, NotANumber},
        {"+-60", 0, NotANumber},
        {"1x", 0, NotANumber},
        {"1.5", 0, NotANumber},
        {" 1", 0, NotANumber},            // nothing is trimmed
        {"99999999999x", 0, NotANumber},  // the stray character is what counts, not the length
    };
    for (const Case& c : cases) {
        const WholeNumberRead n = WholeNumber(c.text);
        EXPECT_EQ(n.Fault, c.fault) << '"' << c.text << '"';
        // The value is checked on a fault too: a number that is refused leaves 0, not a cut-off or
        // partly read one.
        EXPECT_EQ(n.Value, c.value) << '"' << c.text << '"';
    }
}

TEST(SettingsTextTest, TrimBlanksTakesBlanksOnly) {
    EXPECT_EQ(TrimBlanks("  800  "), "800");
    EXPECT_EQ(TrimBlanks("   "), "");
    // A tab is not a blank here, so the one in front stays while the space behind goes.
    EXPECT_EQ(TrimBlanks("\t5 "), "\t5");
    EXPECT_EQ(TrimBlanks("a b"), "a b");
}

}  // namespace
}  // namespace zarvo::settings_text
