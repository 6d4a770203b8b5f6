// Rounding, checked widths and the number texts of the screens.
#include "core/errors.h"
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zarvo {
namespace {

// Checks number handling in two parts: rounding with checked narrowing, where a result that does
// not fit throws GameError, and the conversion of numbers to text. The two parts treat halves
// differently: RoundHalfEven goes to the even neighbour, while the one-decimal texts round halves
// away from zero.
TEST(Rounding, HalvesGoToEven) {
    const double cases[][2] = {{0.5, 0},   {1.5, 2},    {2.5, 2},    {-0.5, 0}, {-1.5, -2},
                               {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-7, -7}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c[0]), c[1]) << c[0];
}

TEST(Rounding, CheckedWidthsRaiseOverflow) {
    EXPECT_EQ(ToInt16(32767.4), 32767);
    // Rounding comes before the range check: -32768.5 goes to the even -32768 and fits, whereas
    // 32767.5 goes to 32768 and throws.
    EXPECT_EQ(ToInt16(-32768.5), -32768);
    EXPECT_EQ(ToInt32(2147483647.4), 2147483647);
    for (double v : {32767.5, -32769.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_THROW(ToInt16(v), GameError) << v;
    for (double v : {2147483647.5, -2147483649.0, 1e300}) EXPECT_THROW(ToInt32(v), GameError) << v;
    EXPECT_THROW(AddInt16(32767, 1), GameError);
    EXPECT_EQ(AddInt16(32627, 140), 32767);
    EXPECT_THROW(AddInt32(INT32_MIN, -1), GameError);
    EXPECT_THROW(Finite(std::numeric_limits<double>::infinity()), GameError);
}

// Texts carry at most 15 significant digits, which turns 0.1 + 0.2 into .3. The zero before the
// point is dropped, and negative zero loses its sign.
TEST(Texts, PlainDecimal) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {349, "349"},
        {460.5, "460.5"},
        {0.5, ".5"},
        {-0.5, "-.5"},
        {-12.25, "-12.25"},
        {0.1 + 0.2, ".3"},
        {1.0 / 3, ".333333333333333"},
        {123456789.125, "123456789.125"},
        {1e20, "1E+20"},
        {-0.0, "0"},
        {0.000123, ".000123"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(PlainDecimalText(v), text) << v;
}

// 0.15 is stored slightly below its decimal value and still gives 0.2, so the rounding follows the
// decimal digits. A value that rounds to zero, such as -0.04, shows no minus sign.
TEST(Texts, OneDecimalPatterns) {
    struct Case {
        double v;
        const char* fixed;
        const char* optional;
    } cases[] = {
        {0, "0.0", ".0"},          {0.05, "0.1", ".1"},     {0.04, "0.0", ".0"},     {-0.05, "-0.1", "-.1"},
        {-0.04, "0.0", ".0"},      {0.15, "0.2", ".2"},     {2.25, "2.3", "2.3"},    {9.96, "10.0", "10.0"},
        {-9.7087, "-9.7", "-9.7"}, {59.94, "59.9", "59.9"}, {100, "100.0", "100.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FixedOneDecimal(c.v, '.'), c.fixed) << c.v;
        EXPECT_EQ(OptionalOneDecimal(c.v, '.'), c.optional) << c.v;
    }
    EXPECT_EQ(FixedOneDecimal(2.25, ','), "2,3") << "the user's separator";
    EXPECT_EQ(IntegerText(-5), "-5");
}

}  // namespace
}  // namespace zarvo
