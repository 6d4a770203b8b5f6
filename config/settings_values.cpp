// The rules by which the dialog turns texts of the settings file into control states and back.
#include "settings_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace zarvo::config {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipDigits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) {
    ++pos;
  }
  return pos;
}

// Length of "digits [. digits] [e [sign] digits]" at the start of text; 0 when it holds no digit.
std::size_t NumberLength(std::string_view text) {
  std::size_t pos = SkipDigits(text, 0);
  bool anyDigit = pos > 0;
  if (pos < text.size() && text[pos] == '.') {
    const std::size_t afterPoint = SkipDigits(text, pos + 1);
    anyDigit = anyDigit || afterPoint > pos + 1;
    pos = afterPoint;
  }
  if (!anyDigit) {
    return 0;
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    std::size_t exponent = pos + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
      ++exponent;
    }
    const std::size_t end = SkipDigits(text, exponent);
    if (end > exponent) {
      pos = end;
    }
  }
  return pos;
}

// For a number outside the range of a double: whether it is too large (rather than too small).
bool IsHuge(std::string_view number) {
  const std::size_t exponentMark = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, exponentMark);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t firstSignificant = mantissa.find_first_of("123456789");
  if (firstSignificant == std::string_view::npos) {
    return false;
  }
  // Decimal exponent of the leading significant digit, saturated far beyond the range of a double.
  long long exponent = firstSignificant < point ? static_cast<long long>(point - firstSignificant) - 1
                                                : -static_cast<long long>(firstSignificant - point);
  if (exponentMark != std::string_view::npos) {
    std::string_view digits = number.substr(exponentMark + 1);
    const bool negative = digits.starts_with('-');
    if (digits.starts_with('-') || digits.starts_with('+')) {
      digits.remove_prefix(1);
    }
    long long written = 0;
    for (const char c : digits) {
      written = std::min(written * 10 + (c - '0'), 1'000'000'000LL);
    }
    exponent += negative ? -written : written;
  }
  return exponent > 0;
}

std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

double LeadingNumber(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    return 0.0;
  }
  text.remove_prefix(start);
  double sign = 1.0;
  if (text.front() == '+' || text.front() == '-') {
    sign = text.front() == '-' ? -1.0 : 1.0;
    text.remove_prefix(1);
  }
  const std::size_t length = NumberLength(text);
  if (length == 0) {
    return 0.0;
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + length, value);
  if (error == std::errc::result_out_of_range) {
    value = IsHuge(text.substr(0, length)) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return sign * value;
}

int SliderPosition(std::string_view bouncingText) {
  // A factor outside 0..1 (or one whose tenfold overflows) puts the slider at the nearer end.
  const double tenfold = std::clamp(LeadingNumber(bouncingText) * 10.0, 0.0, 10.0);
  return static_cast<int>(std::nearbyint(tenfold));
}

std::string BouncingText(int position) {
  char digits[32];
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, position / 10.0, std::chars_format::general, 15);
  std::string text(digits, error == std::errc{} ? end : digits);
  if (text.starts_with("0.")) {
    text.erase(0, 1);
  } else if (text.starts_with("-0.")) {
    text.erase(1, 1);
  }
  return text;
}

std::optional<Resolution> ResolutionForWidth(std::string_view dispX) {
  const std::string_view width = TrimSpaces(dispX);
  for (const Resolution& resolution : kResolutions) {
    if (resolution.width == width) {
      return resolution;
    }
  }
  return std::nullopt;
}

std::optional<Resolution> ResolutionForItem(std::string_view itemText) {
  const std::string_view item = TrimSpaces(itemText);
  for (const Resolution& resolution : kResolutions) {
    if (resolution.item == item) {
      return resolution;
    }
  }
  return std::nullopt;
}

}  // namespace zarvo::config
