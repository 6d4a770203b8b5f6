// Field table shared by `state` and `set`, so both always name the same things.
#include "state_fields.h"

#include "json.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace zarvo::sim {

namespace {

struct FieldRef {
    FieldKind kind;
    void* target;
};

struct Field {
    std::string name;
    FieldKind kind;
    std::function<void*(ProgramState&)> locate;
    bool printed = true;
};

template <typename T>
Field Make(std::string name, FieldKind kind, T ProgramState::*group, auto member, bool printed = true) {
    return Field{std::move(name), kind, [group, member](ProgramState& p) -> void* { return &((p.*group).*member); },
                 printed};
}

std::vector<Field> BuildFields() {
    using K = FieldKind;
    using M = MatchState;
    using S = ScreenLoopState;
    std::vector<Field> f = {
        Make("GameState", K::Screen, &ProgramState::match, &M::GameState),
        Make("MatchResult", K::Outcome, &ProgramState::match, &M::MatchResult),
        Make("DropPending", K::Flag, &ProgramState::match, &M::DropPending),
        Make("TimeToDrop", K::Int32, &ProgramState::match, &M::TimeToDrop),
        Make("LastHitter", K::Int32, &ProgramState::match, &M::LastHitter),
        Make("ElapsedSeconds", K::Int32, &ProgramState::match, &M::ElapsedSeconds),
        Make("ShowDebug", K::Flag, &ProgramState::match, &M::ShowDebug),
        Make("Running", K::Flag, &ProgramState::screen, &S::Running),
        Make("MenuX", K::Int16, &ProgramState::screen, &S::MenuX),
        Make("MouseX", K::Int16, &ProgramState::screen, &S::MouseX),
        Make("MouseY", K::Int16, &ProgramState::screen, &S::MouseY),
        Make("CreditsY", K::Int32, &ProgramState::screen, &S::CreditsY),
        Make("dispX", K::Int32, &ProgramState::match, &M::dispX),
        Make("dispY", K::Int32, &ProgramState::match, &M::dispY),
        Make("Bouncing", K::Int32, &ProgramState::match, &M::Bouncing),
        Make("TimeLimit", K::Int32, &ProgramState::match, &M::TimeLimit),
        Make("FragLimit", K::Int32, &ProgramState::match, &M::FragLimit),
        Make("SpeedLimit", K::Int32, &ProgramState::match, &M::SpeedLimit),
        Make("tmrMove", K::Timer, &ProgramState::timers, &MatchTimers::tmrMove),
        Make("tmrTimeLimit", K::Timer, &ProgramState::timers, &MatchTimers::tmrTimeLimit),
        // Settable for set-up, not part of the printed state.
        Make("FrameRate", K::Single, &ProgramState::screen, &S::FrameRate, false),
        Make("FrameCount", K::Int16, &ProgramState::screen, &S::FrameCount, false),
        Make("LastFrameTime", K::Single, &ProgramState::screen, &S::LastFrameTime, false),
    };
    for (int i = 1; i <= 2; ++i) {
        const std::string prefix = "Players." + std::to_string(i) + ".";
        const auto player = [i](ProgramState& p) -> Player& { return p.match.Players[i]; };
        const auto add = [&](const char* name, FieldKind kind, auto member) {
            f.push_back(Field{prefix + name, kind,
                              [player, member](ProgramState& p) -> void* { return &(player(p).*member); }, false});
        };
        add("X", K::Real, &Player::X);
        add("Y", K::Real, &Player::Y);
        add("MX", K::Real, &Player::MX);
        add("MY", K::Real, &Player::MY);
        add("Active", K::Flag, &Player::Active);
        add("Score", K::Int32, &Player::Score);
    }
    return f;
}

const std::vector<Field>& Fields() {
    static const std::vector<Field> fields = BuildFields();
    return fields;
}

const Field* Find(std::string_view name) {
    for (const Field& f : Fields())
        if (f.name == name) return &f;
    return nullptr;
}

bool ParseInteger(std::string_view text, int64_t lo, int64_t hi, int64_t& out) {
    const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    return res.ec == std::errc() && res.ptr == text.data() + text.size() && out >= lo && out <= hi;
}

bool ParseReal(std::string_view text, double& out) {
    const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    return res.ec == std::errc() && res.ptr == text.data() + text.size() && std::isfinite(out);
}

// The named values of the enum fields; `set` takes a name or a number, `state` prints the number.
struct NamedValue {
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
    return ParseInteger(text, lo, hi, out);
}

bool ParseFlag(std::string_view text, bool& out) {
    if (text == "true" || text == "-1") return out = true, true;
    if (text == "false" || text == "0") return out = false, true;
    return false;
}

bool ValueFits(FieldKind kind, std::string_view value) {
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
        case FieldKind::Single: return ParseReal(value, d) && std::fabs(d) <= std::numeric_limits<float>::max();
    }
    return false;
}

std::string FieldJson(FieldKind kind, void* target) {
    switch (kind) {
        case FieldKind::Flag: return *static_cast<bool*>(target) ? "true" : "false";
        case FieldKind::Timer: return static_cast<Timer*>(target)->Enabled() ? "true" : "false";
        case FieldKind::Int16: return std::to_string(*static_cast<int16_t*>(target));
        case FieldKind::Int32: return std::to_string(*static_cast<int32_t*>(target));
        case FieldKind::Screen: return std::to_string(static_cast<int16_t>(*static_cast<GameScreen*>(target)));
        case FieldKind::Outcome: return std::to_string(static_cast<int32_t>(*static_cast<MatchOutcome*>(target)));
        case FieldKind::Real: return JsonNumber(*static_cast<double*>(target));
        case FieldKind::Single: return JsonNumber(*static_cast<float*>(target));
    }
    return "null";
}

}  // namespace

bool CheckAssignment(std::string_view name, std::string_view value, std::string& why) {
    const Field* f = Find(name);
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
    const Field& f = *Find(name);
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
    }
}

std::string StateJson(const GameProgram& program) {
    // The fields are found through a copy, so that reading never needs write access to the program.
    ProgramState copy = program.State();
    Json state;
    for (const Field& f : Fields())
        if (f.printed) state.Raw(f.name, FieldJson(f.kind, f.locate(copy)));
    std::string players = "[";
    for (int i = 1; i <= 2; ++i) {
        Json p;
        for (const char* member : {"X", "Y", "MX", "MY", "Active", "Score"}) {
            const Field& f = *Find("Players." + std::to_string(i) + "." + member);
            p.Raw(member, FieldJson(f.kind, f.locate(copy)));
        }
        // Appended piece by piece: GCC 12 at -O3 misreads a prepend to a temporary as an overlap (-Wrestrict).
        if (i > 1) players += ",";
        players += p.Text();
    }
    state.Raw("Players", players + "]");
    return state.Text();
}

}  // namespace zarvo::sim
