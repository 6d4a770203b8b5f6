// Tests of the texts the dialog reads and writes: Bouncing and its slider, resolutions, character sets.
#include "settings_values.h"
#include "system_charset.h"

#include <gtest/gtest.h>

namespace zarvo::config {
namespace {

// Checks how settings text becomes what the dialog shows and back, with tables of input and
// expected result. Bouncing turns into a slider position from 0 to 10 and back, a width or an item
// finds a resolution, and byte strings pass between UTF-8 and eight-bit sets. The slider table
// pins ten times the leading number, with halves going to the even side (.25 gives 2, .35 gives 4,
// .85 gives 8) and the result held within 0 and 10. Text without a leading number gives 0.
TEST(SettingsValuesTest, SliderFollowsTheLeadingNumberOfBouncing) {
    const struct {
        const char* text;
        int position;
    } cases[] = {
        {"0.8", 8},
        {".85", 8},
        {"0.75", 8},
        {"1", 10},
        {"0", 0},
        {"abc", 0},
        {"", 0},
        {" .5", 5},
        {".25", 2},
        {".35", 4},
        {"+.6", 6},
        {"2e-1", 2},
        {".3xyz", 3},
        {"5e", 10},
        {"3", 10},
        {"-2", 0},
        {"1e400", 10},
        {"-1e400", 0},
        {"1e-400", 0},
        {"99999999999", 10},
        {"0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000001",
         0},
        {". 5", 0},
        {"- .5", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SliderPosition(c.text), c.position) << '"' << c.text << '"';
    }
}

TEST(SettingsValuesTest, BouncingTextIsShortWithoutZeroBeforeThePoint) {
    const char* expected[] = {"0", ".1", ".2", ".3", ".4", ".5", ".6", ".7", ".8", ".9", "1"};
    for (int position = 0; position <= 10; ++position) {
        EXPECT_EQ(BouncingText(position), expected[position]) << position;
        EXPECT_EQ(SliderPosition(BouncingText(position)), position);
    }
}

TEST(SettingsValuesTest, ResolutionsByWidthAndByItem) {
    EXPECT_EQ(ResolutionForWidth(" 800 ")->item, "800x600");
    EXPECT_EQ(ResolutionForWidth("1024")->height, "768");
    EXPECT_EQ(ResolutionForWidth("640")->item, "640x480");
    // Only outer blanks are dropped and the rest must match as text, so 0800 is not 800 and an
    // inner blank is not removed.
    for (const char* other : {"1280", "0", "", "0800", "800x600", "80 0"}) {
        EXPECT_FALSE(ResolutionForWidth(other)) << other;
    }
    EXPECT_EQ(ResolutionForItem("1024x768")->width, "1024");
    EXPECT_EQ(ResolutionForItem(" 640x480 ")->height, "480");
    EXPECT_FALSE(ResolutionForItem("1280x1024"));
    EXPECT_FALSE(ResolutionForItem(""));
}

TEST(SystemCharsetTest, CyrillicRoundTripsThroughEightBitSets) {
    const std::string text = "Настройки: Баунсинг 0.8";
    for (const char* set : {"CP1251", "KOI8-R"}) {
        const std::string eightBit = ConvertCharset(text, "UTF-8", set);
        // The 17 Cyrillic letters take two bytes each in UTF-8, so 40 bytes become 23, one per
        // character.
        EXPECT_EQ(eightBit.size(), 23u) << set;
        EXPECT_EQ(ConvertCharset(eightBit, set, "UTF-8"), text) << set;
    }
    // Fixed bytes catch an error that a round trip would undo by itself.
    EXPECT_EQ(ConvertCharset("\xCD\xE0", "CP1251", "UTF-8"), "На");
}

TEST(SystemCharsetTest, WhatASetCannotHoldBecomesAQuestionMark) {
    EXPECT_EQ(ConvertCharset("a日b", "UTF-8", "CP1251"), "a?b");
    // One mark per character, not per byte: three letters of two bytes give three marks.
    EXPECT_EQ(ConvertCharset("Мяч", "UTF-8", "ANSI_X3.4-1968"), "???");
    // The literal is split because the hex escape would otherwise take the b as another digit.
    EXPECT_EQ(ConvertCharset("a\xFF"
                             "b",
                             "UTF-8", "CP1251"),
              "a?b");
    EXPECT_EQ(ConvertCharset("ab\xD0", "UTF-8", "CP1251"), "ab");  // a character cut in half at the end
}

}  // namespace
}  // namespace zarvo::config
