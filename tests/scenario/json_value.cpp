// Recursive-descent JSON reader; throws on anything malformed so a broken line fails the test.
#include "json_value.h"

#include <charconv>
#include <stdexcept>

namespace zarvo::test {

namespace {

// Reads one line of JSON into a JsonValue tree and looks up values in it by dotted paths. Parse
// builds a Reader, takes one value and then demands the end of the text. Value chooses by the
// first character and calls Object or Array, which call Value again for their members. All of them
// move the one position m_i, so each must leave it just behind what it has read. The reader only
// views the text, which has to stay alive until Parse returns.
class Reader {
public:
    explicit Reader(std::string_view t) : m_t(t) {}

    JsonValue Value() {
        Space();
        if (m_i >= m_t.size()) Fail("unexpected end");
        const char c = m_t[m_i];
        JsonValue v;
        if (c == '{') return Object();
        if (c == '[') return Array();
        if (c == '"') {
            v.type = JsonValue::Type::String;
            v.string = String();
        } else if (Take("true")) {
            v.type = JsonValue::Type::Bool;
            v.boolean = true;
        } else if (Take("false")) {
            // Only the type is set, so the boolean keeps the default it has in JsonValue.
            v.type = JsonValue::Type::Bool;
        } else if (Take("null")) {
        } else {
            // Whatever is left is tried as a number, so a misspelt word also ends in "bad number".
            // Reading stops at the first character that does not fit, such as the comma in "12,".
            v.type = JsonValue::Type::Number;
            const auto res = std::from_chars(m_t.data() + m_i, m_t.data() + m_t.size(), v.number);
            if (res.ec != std::errc()) Fail("bad number");
            m_i = static_cast<size_t>(res.ptr - m_t.data());
        }
        return v;
    }

    void End() {
        Space();
        // A second value, as in "1 2", is an error and is not dropped.
        if (m_i != m_t.size()) Fail("trailing text");
    }

private:
    [[noreturn]] void Fail(const std::string& why) {
        throw std::runtime_error("JSON: " + why + " at " + std::to_string(m_i) + " in " + std::string(m_t));
    }
    // Line breaks are not skipped, so one between tokens counts as malformed.
    void Space() {
        while (m_i < m_t.size() && (m_t[m_i] == ' ' || m_t[m_i] == '\t')) ++m_i;
    }
    // Moves on only if the whole word matches. It skips no blanks, so callers do that first.
    bool Take(std::string_view word) {
        if (m_t.substr(m_i, word.size()) != word) return false;
        m_i += word.size();
        return true;
    }
    void Expect(char c) {
        Space();
        if (m_i >= m_t.size() || m_t[m_i] != c) Fail(std::string("expected ") + c);
        ++m_i;
    }
    std::string String() {
        Expect('"');
        std::string out;
        // Stops at the closing quote or at the end of the text, where Expect then fails. An
        // escaped quote is consumed below together with its backslash and does not end the string.
        while (m_i < m_t.size() && m_t[m_i] != '"') {
            char c = m_t[m_i++];
            if (c == '\\') {
                const char e = m_t.at(m_i++);
                switch (e) {
                    case 'n': c = '\n'; break;
                    case 'r': c = '\r'; break;
                    case 't': c = '\t'; break;
                    case 'u':
                        // The four hex digits become a single char: 001b gives 27.
                        c = static_cast<char>(std::stoi(std::string(m_t.substr(m_i, 4)), nullptr, 16));
                        m_i += 4;
                        break;
                    default: c = e;
                }
            }
            out += c;
        }
        Expect('"');
        return out;
    }
    JsonValue Object() {
        JsonValue v;
        v.type = JsonValue::Type::Object;
        Expect('{');
        Space();
        if (Take("}")) return v;
        do {
            Space();
            std::string key = String();
            Expect(':');
            // Keeps the keys in the order of the text. A repeated key is listed twice here, while
            // fields holds its last value.
            v.order.push_back(key);
            v.fields[key] = Value();
            Space();
        } while (Take(","));
        Expect('}');
        return v;
    }
    JsonValue Array() {
        JsonValue v;
        v.type = JsonValue::Type::Array;
        Expect('[');
        Space();
        if (Take("]")) return v;
        // After a comma another value must follow, so "[1,]" fails at the bracket.
        do {
            v.items.push_back(Value());
            Space();
        } while (Take(","));
        Expect(']');
        return v;
    }

    std::string_view m_t;
    size_t m_i = 0;
};

}  // namespace

JsonValue JsonValue::Parse(std::string_view text) {
    Reader r(text);
    JsonValue v = r.Value();
    r.End();
    return v;
}

// Walks down one part at a time: "Players.0.MX" goes through an object, an array and an object. An
// empty path gives this value itself. The reference points into this tree and is valid only as
// long as the tree is.
const JsonValue& JsonValue::At(std::string_view path) const {
    const JsonValue* v = this;
    while (!path.empty()) {
        const size_t dot = path.find('.');
        const std::string part(path.substr(0, dot));
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
        // In an array the part must be an index; text that is no number or an index past the end
        // throws, just as a missing field does.
        if (v->type == Type::Array) v = &v->items.at(std::stoul(part));
        else if (v->type == Type::Object && v->fields.count(part)) v = &v->fields.at(part);
        else throw std::runtime_error("JSON: no " + part);
    }
    return *v;
}

}  // namespace zarvo::test
