// A one-line JSON object writer for the driver's output.
#pragma once

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zarvo::sim {

// Builds a JSON object by chained calls: the typed overloads turn their value into JSON text and
// pass it to Raw, which returns the same object for the next call.
std::string JsonString(std::string_view text);
// Shortest text that reads back as the same double.
std::string JsonNumber(double v);

class Json {
public:
    Json& Field(std::string_view key, std::string_view value) { return Raw(key, JsonString(value)); }
    // Without this overload a string literal would convert to bool rather than to string_view, and
    // print as true.
    Json& Field(std::string_view key, const char* value) { return Raw(key, JsonString(value)); }
    Json& Field(std::string_view key, bool value) { return Raw(key, value ? "true" : "false"); }
    Json& Field(std::string_view key, int32_t value) { return Raw(key, std::to_string(value)); }
    Json& Field(std::string_view key, int64_t value) { return Raw(key, std::to_string(value)); }
    Json& Field(std::string_view key, double value) { return Raw(key, JsonNumber(value)); }
    Json& Array(std::string_view key, std::initializer_list<int64_t> values);
    Json& Raw(std::string_view key, std::string_view json);
    // Adds the closing brace to a copy, so the stored body stays open.
    std::string Text() const { return m_body + "}"; }

private:
    std::string m_body = "{";
};

}  // namespace zarvo::sim
