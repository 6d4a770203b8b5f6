// The driver's view of the program state: the names `state` prints and `set` writes.
#pragma once

#include "core/game_program.h"

#include <string>
#include <string_view>

namespace zarvo::sim {

// Screen and Outcome are the 16-bit and 32-bit enums, set and printed as their numbers.
enum class FieldKind { Flag, Int16, Int32, Screen, Outcome, Real, Single, Timer };

// True when NAME is a field and VALUE fits its kind; `why` says what is wrong otherwise.
bool CheckAssignment(std::string_view name, std::string_view value, std::string& why);
void Assign(GameProgram& program, std::string_view name, std::string_view value);
void Assign(ProgramState& state, std::string_view name, std::string_view value);

// The state as one JSON object on one line.
std::string StateJson(const GameProgram& program);

}  // namespace zarvo::sim
