// Whole-number conversions and the number texts the screens draw.
#pragma once

#include <cstdint>
#include <string>

namespace zarvo {

// Nearest whole number, halves to the even neighbour.
double RoundHalfEven(double v);

// Round half to even into the target width; out of range (NaN and infinities included) raises Overflow.
int16_t ToInt16(double v);
int32_t ToInt32(double v);

// Checked 16- and 32-bit sums, as the game's integer arithmetic overflows.
int16_t AddInt16(int32_t a, int32_t b);
int32_t AddInt32(int64_t a, int64_t b);

// A finite real or the Overflow error: the game never stores an infinite or undefined value.
double Finite(double v);

// "-12", "7".
std::string IntegerText(int64_t v);
// Up to 15 significant digits, "." as the point, no trailing zeros, ".5" for 0.5.
std::string PlainDecimalText(double v);
// Pattern "0.0": at least one digit before the separator, one after, halves away from zero.
std::string FixedOneDecimal(double v, char separator);
// Pattern "#.0": as "0.0" but without a lone 0 before the separator.
std::string OptionalOneDecimal(double v, char separator);

}  // namespace zarvo
