// Conversion between UTF-8 and the system's 8-bit character set, in which the settings file is kept.
#pragma once

#include <string>
#include <string_view>

namespace zarvo::config {

// The character set of the current locale (LC_CTYPE), as iconv names it.
std::string SystemCharset();

// Characters that the target set lacks become "?"; bytes that the source set cannot decode become
// U+FFFD (or "?"), and an incomplete character at the very end is dropped.
std::string ConvertCharset(std::string_view text, const std::string& from, const std::string& to);

std::string ToSystemCharset(std::string_view utf8);
std::string FromSystemCharset(std::string_view system);

}  // namespace zarvo::config
