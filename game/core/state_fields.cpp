// The table of the program's fields.
#include "state_fields.h"

#include <array>

namespace zarvo {

namespace {

using K = FieldKind;
using S = FieldScope;
using G = FieldGroup;

// The member is a template argument, so each instantiation is a plain function whose address fits
// StateField::locate and is known at compile time, which keeps the tables constexpr. The void*
// drops the member's type: the row's FieldKind is the only record of it, and FieldValue casts back
// without a check, so kind and member must change together.
template <auto Member>
void* InMatch(ProgramState& p) {
    return &(p.match.*Member);
}
template <auto Member>
void* InScreen(ProgramState& p) {
    return &(p.screen.*Member);
}
template <auto Member>
void* InTimers(ProgramState& p) {
    return &(p.timers.*Member);
}
// Index subscripts Players as it stands, with no shift: "Players.2.X" is Players[2].X.
template <int Index, auto Member>
void* InPlayer(ProgramState& p) {
    return &(p.match.Players[Index].*Member);
}

// Nothing but argument order ties a name to its row, and all six are string_views, so two swapped
// names still compile. The views don't own their characters: pass literals, which outlive the
// table.
template <int I>
constexpr std::array<StateField, 6> PlayerFields(std::string_view x, std::string_view y, std::string_view mx,
                                                 std::string_view my, std::string_view active, std::string_view score) {
    return {{
        {x, "X", G::Player, K::Real, S::Shared, false, InPlayer<I, &Player::X>},
        {y, "Y", G::Player, K::Real, S::Shared, false, InPlayer<I, &Player::Y>},
        {mx, "MX", G::Player, K::Real, S::Shared, false, InPlayer<I, &Player::MX>},
        {my, "MY", G::Player, K::Real, S::Shared, false, InPlayer<I, &Player::MY>},
        {active, "Active", G::Player, K::Flag, S::Shared, false, InPlayer<I, &Player::Active>},
        {score, "Score", G::Player, K::Int32, S::Shared, false, InPlayer<I, &Player::Score>},
    }};
}

using M = MatchState;
using L = ScreenLoopState;

// The count is written by hand. One row too many fails to compile; one too few leaves a last entry
// with an empty name, scope Unmarked and a null locate, so change the count along with the rows.
constexpr std::array<StateField, 24> Program = {{
    // Shared as "a match runs or not": which screen shows otherwise is each machine's own.
    {"GameState", "GameState", G::Match, K::Screen, S::Shared, true, InMatch<&M::GameState>},
    {"MatchResult", "MatchResult", G::Match, K::Outcome, S::Shared, true, InMatch<&M::MatchResult>},
    {"DropPending", "DropPending", G::Match, K::Flag, S::Shared, true, InMatch<&M::DropPending>},
    {"TimeToDrop", "TimeToDrop", G::Match, K::Int32, S::Shared, true, InMatch<&M::TimeToDrop>},
    {"LastHitter", "LastHitter", G::Match, K::Int32, S::Shared, true, InMatch<&M::LastHitter>},
    {"ElapsedSeconds", "ElapsedSeconds", G::Match, K::Int32, S::Shared, true, InMatch<&M::ElapsedSeconds>},
    {"ShowDebug", "ShowDebug", G::Match, K::Flag, S::Local, true, InMatch<&M::ShowDebug>},
    {"Running", "Running", G::Screen, K::Flag, S::Local, true, InScreen<&L::Running>},
    {"MenuX", "MenuX", G::Screen, K::Int16, S::Local, true, InScreen<&L::MenuX>},
    {"MouseX", "MouseX", G::Screen, K::Int16, S::Local, true, InScreen<&L::MouseX>},
    {"MouseY", "MouseY", G::Screen, K::Int16, S::Local, true, InScreen<&L::MouseY>},
    {"CreditsY", "CreditsY", G::Screen, K::Int32, S::Local, true, InScreen<&L::CreditsY>},
    {"dispX", "dispX", G::Match, K::Int32, S::Shared, true, InMatch<&M::dispX>},
    {"dispY", "dispY", G::Match, K::Int32, S::Shared, true, InMatch<&M::dispY>},
    {"Bouncing", "Bouncing", G::Match, K::Int32, S::Shared, true, InMatch<&M::Bouncing>},
    {"TimeLimit", "TimeLimit", G::Match, K::Int32, S::Shared, true, InMatch<&M::TimeLimit>},
    {"FragLimit", "FragLimit", G::Match, K::Int32, S::Shared, true, InMatch<&M::FragLimit>},
    {"SpeedLimit", "SpeedLimit", G::Match, K::Int32, S::Shared, true, InMatch<&M::SpeedLimit>},
    {"tmrMove", "tmrMove", G::Timers, K::Timer, S::Shared, true, InTimers<&MatchTimers::tmrMove>},
    {"tmrTimeLimit", "tmrTimeLimit", G::Timers, K::Timer, S::Shared, true, InTimers<&MatchTimers::tmrTimeLimit>},
    {"FrameRate", "FrameRate", G::Screen, K::Single, S::Local, false, InScreen<&L::FrameRate>},
    {"FrameCount", "FrameCount", G::Screen, K::Int16, S::Local, false, InScreen<&L::FrameCount>},
    {"LastFrameTime", "LastFrameTime", G::Screen, K::Single, S::Local, false, InScreen<&L::LastFrameTime>},
    {"Notice", "Notice", G::Screen, K::Text, S::Local, false, InScreen<&L::Notice>},
}};

// The template argument and the digit in the names must agree; the compiler doesn't compare them.
constexpr auto Player1 = PlayerFields<1>("Players.1.X", "Players.1.Y", "Players.1.MX", "Players.1.MY",
                                         "Players.1.Active", "Players.1.Score");
constexpr auto Player2 = PlayerFields<2>("Players.2.X", "Players.2.Y", "Players.2.MX", "Players.2.MY",
                                         "Players.2.Active", "Players.2.Score");

// Joined at compile time into 24 + 6 + 6 = 36 entries. The order of the three loops sets the order
// callers see: the program's fields at 0 to 23, player 1's at 24 to 29, player 2's at 30 to 35.
constexpr auto All = [] {
    std::array<StateField, Program.size() + Player1.size() + Player2.size()> all{};
    std::size_t n = 0;
    for (const auto& f : Program) all[n++] = f;
    for (const auto& f : Player1) all[n++] = f;
    for (const auto& f : Player2) all[n++] = f;
    return all;
}();

}  // namespace

std::span<const StateField> StateFields() { return All; }

// A linear search for the exact, case-sensitive name: "dispX" is found, "dispx" gives null. Fields
// that `state` doesn't print are found too. The pointer leads into the static table, so it stays
// valid for the whole run; with duplicate names the first row would win.
const StateField* FindStateField(std::string_view name) {
    for (const StateField& f : All)
        if (f.name == name) return &f;
    return nullptr;
}

}  // namespace zarvo
