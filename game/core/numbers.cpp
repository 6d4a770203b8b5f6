// Whole-number conversions and number texts; locale-free except for the separator the caller passes.
#include "numbers.h"

#include "errors.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zarvo {

// floor splits off a fraction from 0 up to 1 for negative values too, so one rule serves both
// signs: -2.5 splits into -3 and 0.5, and -3 is odd, so the result is -2. NaN and infinities come
// back unchanged; the range test in ToChecked deals with them.
double RoundHalfEven(double v) {
    if (!std::isfinite(v)) return v;
    const double below = std::floor(v);
    const double fraction = v - below;
    if (fraction < 0.5) return below;
    if (fraction > 0.5) return below + 1;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

namespace {
template <typename T>
T ToChecked(double v) {
    const double r = RoundHalfEven(v);
    // The condition is written as a negated "in range" so that NaN, which fails both comparisons,
    // raises as well. Rounding comes first: for 16 bits, 32767.4 becomes 32767 and fits, while
    // 32767.5 becomes 32768 and raises.
    if (!(r >= static_cast<double>(std::numeric_limits<T>::min()) &&
          r <= static_cast<double>(std::numeric_limits<T>::max())))
        RaiseOverflow();
    return static_cast<T>(r);
}
}  // namespace

int16_t ToInt16(double v) { return ToChecked<int16_t>(v); }
int32_t ToInt32(double v) { return ToChecked<int32_t>(v); }

int16_t AddInt16(int32_t a, int32_t b) {
    // The sum is formed in 32 bits before the range test, so the operands themselves must be small
    // enough for it; 32767 + 1 gives 32768 here and raises.
    const int32_t sum = a + b;
    if (sum < std::numeric_limits<int16_t>::min() || sum > std::numeric_limits<int16_t>::max()) RaiseOverflow();
    return static_cast<int16_t>(sum);
}

int32_t AddInt32(int64_t a, int64_t b) {
    // Two 32-bit operands cannot overflow the 64-bit sum, so the test below sees the true result.
    const int64_t sum = a + b;
    if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max()) RaiseOverflow();
    return static_cast<int32_t>(sum);
}

double Finite(double v) {
    if (!std::isfinite(v)) RaiseOverflow();
    return v;
}

std::string IntegerText(int64_t v) { return std::to_string(v); }

namespace {

// |v| as decimal digits rounded to 15 significant digits, split at the point.
struct Decimal {
    bool negative = false;
    std::string whole;     // no leading zeros; empty for |v| < 1
    std::string fraction;  // no trailing zeros
};

Decimal ToDecimal15(double v) {
    Decimal d;
    // Zero leaves both digit strings empty, which PlainDecimalText turns into "0" and
    // RoundToOneDecimal into a single fraction digit 0.
    if (v == 0 || !std::isfinite(v)) return d;
    d.negative = v < 0;
    char buf[64];
    // One digit before the point and 14 after it make the 15 significant digits. to_chars ignores
    // the locale, so the point is a '.' and can be cut out by position below.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const std::string text(buf, res.ptr);
    const auto e = text.find('e');
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    const int exponent = std::stoi(text.substr(e + 1));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // The exponent places the point: 1234.5 has digits 12345 and exponent 3, so four digits are
    // whole and "5" is the fraction. 1200 is trimmed to 12 and gets its two zeros back.
    if (exponent >= 0) {
        const size_t wholeLen = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= wholeLen) {
            d.whole = digits + std::string(wholeLen - digits.size(), '0');
        } else {
            d.whole = digits.substr(0, wholeLen);
            d.fraction = digits.substr(wholeLen);
        }
    } else {
        // 0.05 has exponent -2, so one zero goes in front of the 5 and the fraction is "05".
        d.fraction = std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    return d;
}

// Rounds to one fraction digit, halves away from zero (on the magnitude's digits).
Decimal RoundToOneDecimal(Decimal d) {
    // The leading 0 takes the carry out of a run of nines; leading zeros of the whole part go below.
    std::string digits = "0" + d.whole + (d.fraction.empty() ? "0" : d.fraction.substr(0, 1));
    // The decision rests on the decimal digits, not the binary value: 1.15 is stored slightly
    // below 1.15, yet its 15 digits read 1.15 and it rounds to 1.2.
    const bool roundUp = d.fraction.size() > 1 && d.fraction[1] >= '5';
    if (roundUp) {
        // 9.96 starts as "099"; both nines turn to 0 and the leading 0 becomes 1, giving "100",
        // that is 10.0.
        size_t i = digits.size() - 1;
        while (digits[i] == '9') digits[i--] = '0';
        ++digits[i];
    }
    Decimal r;
    r.negative = d.negative;
    r.whole = digits.substr(0, digits.size() - 1);
    while (!r.whole.empty() && r.whole.front() == '0') r.whole.erase(r.whole.begin());
    r.fraction = digits.substr(digits.size() - 1);
    if (r.whole.empty() && r.fraction == "0") r.negative = false;  // no "-0.0"
    return r;
}

std::string OneDecimal(double v, char separator, bool zeroBeforeSeparator) {
    const Decimal d = RoundToOneDecimal(ToDecimal15(v));
    const std::string whole = d.whole.empty() && zeroBeforeSeparator ? std::string(1, '0') : d.whole;
    return (d.negative ? "-" : "") + whole + separator + d.fraction;
}

}  // namespace

std::string PlainDecimalText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
    const Decimal d = ToDecimal15(v);
    if (d.whole.empty() && d.fraction.empty()) return "0";
    // Beyond 15 digits either way, positional text would show invented digits.
    const size_t leadingZeros = d.fraction.find_first_not_of('0');
    // 1e15 has 16 whole digits and is written "1E+15"; 1e-16 has 15 zeros after the point and is
    // written "1E-16". With an empty fraction leadingZeros is npos, but the whole part is then not
    // empty, so it is not consulted.
    if (d.whole.size() > 15 || (d.whole.empty() && leadingZeros >= 15)) {
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
        std::string text(buf, res.ptr);
        const auto e = text.find('e');
        std::string mantissa = text.substr(0, e);
        while (mantissa.back() == '0') mantissa.pop_back();
        // The trimming of zeros stops at the point, which has to go too when no digit is left
        // behind it.
        if (mantissa.back() == '.') mantissa.pop_back();
        std::string exponent = text.substr(e + 1);
        return mantissa + "E" + exponent;
    }
    std::string out = d.negative ? "-" : "";
    out += d.whole;
    if (!d.fraction.empty()) out += "." + d.fraction;
    return out;
}

std::string FixedOneDecimal(double v, char separator) { return OneDecimal(v, separator, true); }
std::string OptionalOneDecimal(double v, char separator) { return OneDecimal(v, separator, false); }

}  // namespace zarvo
