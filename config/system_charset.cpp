// Conversion between UTF-8 and the system's 8-bit character set, in which the settings file is kept.
#include "system_charset.h"

#include <algorithm>
#include <cerrno>

#include <iconv.h>
#include <langinfo.h>

namespace zarvo::config {
namespace {

constexpr std::string_view Utf8 = "UTF-8";

// Owns one iconv descriptor; an invalid one means the pair of sets is unknown.
class Converter {
public:
    Converter(const std::string& from, const std::string& to) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (Valid()) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Bytes of the UTF-8 character at the start of text that could not be converted: its lead byte and
// the continuation bytes after it, so a stray byte costs only itself.
std::size_t Utf8Length(const char* text, std::size_t left) {
    std::size_t length = 1;
    while (length < left && length < 4 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        ++length;
    }
    return length;
}

std::string Substitute(const std::string& from, const std::string& to) {
    if (from == Utf8) {
        return "?";  // a character the target lacks
    }
    Converter replacement(std::string(Utf8), to);
    std::string probe = "\xEF\xBF\xBD";  // U+FFFD
    char* in = probe.data();
    std::size_t inLeft = probe.size();
    char out[8];
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    if (replacement.Valid() &&
        iconv(replacement.Get(), &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) {
        return std::string(out, static_cast<std::size_t>(outPtr - out));
    }
    return "?";
}

}  // namespace

std::string SystemCharset() {
    const char* name = nl_langinfo(CODESET);
    return name != nullptr && *name != '\0' ? std::string(name) : std::string("ANSI_X3.4-1968");
}

std::string ConvertCharset(std::string_view text, const std::string& from, const std::string& to) {
    Converter converter(from, to);
    if (!converter.Valid()) {
        return std::string(text);
    }
    std::string input(text);
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::string result;
    char chunk[256];
    while (inLeft > 0) {
        char* out = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t done = iconv(converter.Get(), &in, &inLeft, &out, &outLeft);
        const int error = errno;
        result.append(chunk, static_cast<std::size_t>(out - chunk));
        if (done != static_cast<std::size_t>(-1) || error == E2BIG) {
            continue;
        }
        if (error == EINVAL) {
            break;  // an incomplete character at the end, as left by a value cut to its length limit
        }
        // EILSEQ: a character the source set cannot decode or the target set cannot hold.
        result += Substitute(from, to);
        const std::size_t step = from == Utf8 ? Utf8Length(in, inLeft) : 1;
        in += step;
        inLeft -= step;
    }
    return result;
}

std::string ToSystemCharset(std::string_view utf8) { return ConvertCharset(utf8, std::string(Utf8), SystemCharset()); }

std::string FromSystemCharset(std::string_view system) {
    return ConvertCharset(system, SystemCharset(), std::string(Utf8));
}

}  // namespace zarvo::config
