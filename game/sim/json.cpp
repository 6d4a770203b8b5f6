// JSON texts for the driver's output.
#include "json.h"

#include <cmath>
#include <cstdio>

namespace zarvo::sim {

// Turns values into JSON text and joins them into one object: strings are quoted and escaped,
// numbers formatted, and each named member is appended through Raw. Bytes from 0x80 up pass
// through unchanged.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string JsonNumber(double v) {
    // JSON has no way to write infinity or NaN, so both come out as null.
    if (!std::isfinite(v)) return "null";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

Json& Json::Array(std::string_view key, std::initializer_list<int64_t> values) {
    std::string list = "[";
    for (int64_t v : values) {
        if (list.size() > 1) list += ",";
        list += std::to_string(v);
    }
    return Raw(key, list + "]");
}

Json& Json::Raw(std::string_view key, std::string_view json) {
    // The body starts as a lone opening brace, so a length of 1 means no member yet and no comma
    // is due.
    if (m_body.size() > 1) m_body += ",";
    m_body += JsonString(key);
    m_body += ":";
    m_body += json;
    return *this;
}

}  // namespace zarvo::sim
