// The driver's view of the program state: the names `state` prints and `set` writes.
#pragma once

#include "core/game_program.h"

#include <string>
#include <string_view>

namespace zarvo::sim {

enum class FieldKind { Flag, Int16, Int32, Real, Single, Timer };

// True when NAME is a field and VALUE fits its kind; `why` says what is wrong otherwise.
bool CheckAssignment(std::string_view name, std::string_view value, std::string& why);
void Assign(GameProgram& program, std::string_view name, std::string_view value);

// The state as one JSON object on one line.
std::string StateJson(GameProgram& program);

}  // namespace zarvo::sim
