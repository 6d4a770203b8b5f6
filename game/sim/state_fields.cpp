// `state`, `netstate` and `set` on the program's field table, so all three always name the same things.
#include "state_fields.h"

#include "json.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace zarvo::sim {

namespace {

// Prints the program state as JSON and writes single fields from text, both driven by the field
// table: an entry's kind picks the parser or printer, and its locate gives the address inside a
// state. CheckAssignment has to accept a name and value before Assign is called, because Assign
// looks at neither the lookup nor the parse results. The JSON builders walk the table in its own
// order and add the two players as an array; the shared form filters by scope and puts tick and
// hash first.
bool ParseInteger(std::string_view text, int64_t lo, int64_t hi, int64_t& out) {
    const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    // The end pointer must reach the end of the text, so "12x" fails though 12 was parsed, and
    // empty text is an error. The range is checked last: for 40000 as an Int16 the result is
    // false, but out already holds 40000.
    return res.ec == std::errc() && res.ptr == text.data() + text.size() && out >= lo && out <= hi;
}

bool ParseReal(std::string_view text, double& out) {
    const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars reads "inf" and "nan" as numbers, so the finite check is what keeps them out of
    // the state.
    return res.ec == std::errc() && res.ptr == text.data() + text.size() && std::isfinite(out);
}

// The named values of the enum fields; `set` takes a name or a number, `state` prints the number.
struct NamedValue {
    // Keeps the two enums apart in one table: "Draw" given for a Screen field finds no match.
    FieldKind kind;
    const char* name;
    int32_t value;
};

constexpr NamedValue NamedValues[] = {
    {FieldKind::Screen, "StateMenu", static_cast<int32_t>(GameScreen::StateMenu)},
    {FieldKind::Screen, "StateUnused", static_cast<int32_t>(GameScreen::StateUnused)},
    {FieldKind::Screen, "StateNotYet", static_cast<int32_t>(GameScreen::StateNotYet)},
    {FieldKind::Screen, "StateCredits", static_cast<int32_t>(GameScreen::StateCredits)},
    {FieldKind::Screen, "StatePlaying", static_cast<int32_t>(GameScreen::StatePlaying)},
    {FieldKind::Screen, "StateBlank", static_cast<int32_t>(GameScreen::StateBlank)},
    {FieldKind::Outcome, "None", static_cast<int32_t>(MatchOutcome::None)},
    {FieldKind::Outcome, "Player1Won", static_cast<int32_t>(MatchOutcome::Player1Won)},
    {FieldKind::Outcome, "Player2Won", static_cast<int32_t>(MatchOutcome::Player2Won)},
    {FieldKind::Outcome, "Draw", static_cast<int32_t>(MatchOutcome::Draw)},
};

bool ParseEnum(FieldKind kind, std::string_view text, int64_t lo, int64_t hi, int64_t& out) {
    for (const NamedValue& v : NamedValues)
        if (v.kind == kind && text == v.name) return out = v.value, true;
    // A number need only lie in the range, so a value that has no name in the table is accepted
    // too.
    return ParseInteger(text, lo, hi, out);
}

bool ParseFlag(std::string_view text, bool& out) {
    // Besides the words, true is -1 and false is 0; "1" is refused. The comma expression sets out,
    // then returns true.
    if (text == "true" || text == "-1") return out = true, true;
    if (text == "false" || text == "0") return out = false, true;
    return false;
}

bool ValueFits(FieldKind kind, std::string_view value) {
    // The parsed values are thrown away here; Assign parses the same text again with the same
    // ranges.
    int64_t i = 0;
    double d = 0;
    bool b = false;
    switch (kind) {
        case FieldKind::Flag:
        case FieldKind::Timer: return ParseFlag(value, b);
        case FieldKind::Int16: return ParseInteger(value, INT16_MIN, INT16_MAX, i);
        case FieldKind::Int32: return ParseInteger(value, INT32_MIN, INT32_MAX, i);
        case FieldKind::Screen: return ParseEnum(kind, value, INT16_MIN, INT16_MAX, i);
        case FieldKind::Outcome: return ParseEnum(kind, value, INT32_MIN, INT32_MAX, i);
        case FieldKind::Real: return ParseReal(value, d);
        // The limit keeps the later cast to float defined: 1e39 is a finite double but lies beyond
        // the largest float, about 3.4e38.
        case FieldKind::Single: return ParseReal(value, d) && std::fabs(d) <= std::numeric_limits<float>::max();
        case FieldKind::Text: return true;
    }
    return false;
}

// The pointer must come from the same table entry as the kind, since the casts cannot check what
// it points to.
std::string FieldJson(FieldKind kind, const void* target) {
    switch (kind) {
        case FieldKind::Flag: return *static_cast<const bool*>(target) ? "true" : "false";
        case FieldKind::Timer: return static_cast<const Timer*>(target)->Enabled() ? "true" : "false";
        case FieldKind::Int16: return std::to_string(*static_cast<const int16_t*>(target));
        case FieldKind::Int32: return std::to_string(*static_cast<const int32_t*>(target));
        case FieldKind::Screen: return std::to_string(static_cast<int16_t>(*static_cast<const GameScreen*>(target)));
        case FieldKind::Outcome: return std::to_string(static_cast<int32_t>(*static_cast<const MatchOutcome*>(target)));
        case FieldKind::Real: return JsonNumber(*static_cast<const double*>(target));
        case FieldKind::Single: return JsonNumber(*static_cast<const float*>(target));
        case FieldKind::Text: return JsonString(*static_cast<const std::string*>(target));
    }
    return "null";
}

}  // namespace

bool CheckAssignment(std::string_view name, std::string_view value, std::string& why) {
    // An unknown name ends the check here, before its kind is needed; why is written on failure
    // and left alone on success.
    const StateField* f = FindStateField(name);
    if (!f) {
        why = "no field " + std::string(name);
        return false;
    }
    if (!ValueFits(f->kind, value)) {
        why = "value " + std::string(value) + " does not fit " + std::string(name);
        return false;
    }
    return true;
}

void Assign(GameProgram& program, std::string_view name, std::string_view value) {
    program.Override([&](ProgramState& state) { Assign(state, name, value); });
}

void Assign(ProgramState& state, std::string_view name, std::string_view value) {
    // Dereferenced without a test: the name must have passed CheckAssignment, or this is a null
    // pointer.
    const StateField& f = *FindStateField(name);
    void* target = f.locate(state);
    int64_t i = 0;
    double d = 0;
    bool b = false;
    // CheckAssignment has already accepted the value, so each parse succeeds.
    switch (f.kind) {
        case FieldKind::Flag:
            ParseFlag(value, b);
            *static_cast<bool*>(target) = b;
            break;
        case FieldKind::Timer:
            ParseFlag(value, b);
            static_cast<Timer*>(target)->SetEnabled(b);
            break;
        case FieldKind::Int16:
            ParseInteger(value, INT16_MIN, INT16_MAX, i);
            *static_cast<int16_t*>(target) = static_cast<int16_t>(i);
            break;
        case FieldKind::Int32:
            ParseInteger(value, INT32_MIN, INT32_MAX, i);
            *static_cast<int32_t*>(target) = static_cast<int32_t>(i);
            break;
        case FieldKind::Screen:
            ParseEnum(f.kind, value, INT16_MIN, INT16_MAX, i);
            *static_cast<GameScreen*>(target) = static_cast<GameScreen>(i);
            break;
        case FieldKind::Outcome:
            ParseEnum(f.kind, value, INT32_MIN, INT32_MAX, i);
            *static_cast<MatchOutcome*>(target) = static_cast<MatchOutcome>(i);
            break;
        case FieldKind::Real:
            ParseReal(value, d);
            *static_cast<double*>(target) = d;
            break;
        case FieldKind::Single:
            ParseReal(value, d);
            *static_cast<float*>(target) = static_cast<float>(d);
            break;
        case FieldKind::Text: *static_cast<std::string*>(target) = value; break;
    }
}

namespace {

// locate wants a state it may write to, because Assign uses it as well. The cast is confined to
// this helper, which hands the address back as const.
const void* Where(const StateField& f, const ProgramState& state) { return f.locate(const_cast<ProgramState&>(state)); }

}  // namespace

std::string StateJson(const ProgramState& state) {
    Json j;
    // The printed flag matters for output alone: CheckAssignment does not look at it, so a field
    // left out here can still be set.
    for (const StateField& f : StateFields())
        if (f.printed) j.Raw(f.name, FieldJson(f.kind, Where(f, state)));
    j.Raw("Players", PlayersJson(state));
    return j.Text();
}

std::string PlayersJson(const ProgramState& state) {
    std::string players = "[";
    for (int i = 1; i <= 2; ++i) {
        Json p;
        // The closing dot makes the match exact: "Players.1." fits "Players.1.X" but would not fit
        // a name starting "Players.10.".
        const std::string prefix = "Players." + std::to_string(i) + ".";
        for (const StateField& f : StateFields())
            if (f.group == FieldGroup::Player && f.name.starts_with(prefix))
                p.Raw(f.member, FieldJson(f.kind, Where(f, state)));
        // Appended piece by piece: GCC 12 at -O3 misreads a prepend to a temporary as an overlap (-Wrestrict).
        if (i > 1) players += ",";
        players += p.Text();
    }
    return players + "]";
}

std::string StateJson(const GameProgram& program) { return StateJson(program.State()); }

std::string SharedStateJson(const ProgramState& state, int64_t tick, uint64_t hash, const std::string& local) {
    char hex[24];
    // Sixteen digits with leading zeros, so 0xabc becomes 0000000000000abc; with the terminating
    // null that takes 17 of the 24 bytes. It goes out as a string because many JSON readers hold
    // numbers as doubles, which lose digits above 2^53.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    Json j;
    j.Field("tick", tick).Field("hash", std::string_view(hex));
    for (const StateField& f : StateFields()) {
        // Player fields are skipped in this loop because PlayersJson adds them below as an array.
        if (f.scope != FieldScope::Shared || f.group == FieldGroup::Player) continue;
        // Which screen shows outside a match is each machine's own.
        if (f.kind == FieldKind::Screen)
            j.Field("playing", FieldValue<GameScreen>(f, state) == GameScreen::StatePlaying);
        else j.Raw(f.name, FieldJson(f.kind, Where(f, state)));
    }
    j.Raw("Players", PlayersJson(state));
    // Inserted as it stands, so the caller must pass finished JSON.
    if (!local.empty()) j.Raw("local", local);
    return j.Text();
}

}  // namespace zarvo::sim
