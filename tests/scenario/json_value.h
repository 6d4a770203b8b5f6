// A small JSON reader for the driver's output lines.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::test {

class JsonValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    static JsonValue Parse(std::string_view text);

    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> fields;
    std::vector<std::string> order;  // object keys as written

    // "Players.0.X": object keys and array indices, dot-separated.
    const JsonValue& At(std::string_view path) const;
    double Num(std::string_view path) const { return At(path).number; }
    bool Flag(std::string_view path) const { return At(path).boolean; }
    std::string Str(std::string_view path) const { return At(path).string; }
};

}  // namespace zarvo::test
