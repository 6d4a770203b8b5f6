// The program's fields, declared once: what `state` prints and `set` writes, and which of them both machines
// of a session hold alike (hashed, sent on a rejoin, kept in a replay) or each machine keeps as its own.
#pragma once

#include "program_state.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace zarvo {

// Screen and Outcome are the 16-bit and 32-bit enums; Timer is a match timer's switch.
enum class FieldKind : uint8_t { Flag, Int16, Int32, Screen, Outcome, Real, Single, Timer, Text };

enum class FieldScope : uint8_t {
    Unmarked,
    Shared,  // the same on both machines of a session
    Local,   // this machine's own: the overlay, the pointer, the menu and the credits, the loop
};

// Which part of the program state a field lies in, and the member it is of that part.
enum class FieldGroup : uint8_t { Match, Player, Screen, Timers };

struct StateField {
    std::string_view name;    // as `state` and `set` spell it; a player's fields as "Players.N.X"
    std::string_view member;  // the member of its group: "Players" for the match's players, "X" in a player
    FieldGroup group;
    FieldKind kind;
    FieldScope scope;
    bool printed;  // `state` prints it; the others can only be set
    void* (*locate)(ProgramState&);
};

// In the order `state` prints them; the players' fields come last, player 1's first.
std::span<const StateField> StateFields();
const StateField* FindStateField(std::string_view name);

template <typename T>
const T& FieldValue(const StateField& field, const ProgramState& state) {
    return *static_cast<const T*>(field.locate(const_cast<ProgramState&>(state)));
}

}  // namespace zarvo
