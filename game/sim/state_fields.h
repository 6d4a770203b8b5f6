// The driver's view of the program state: what `state` and `netstate` print and `set` writes.
#pragma once

#include "core/game_program.h"
#include "core/state_fields.h"

#include <string>
#include <string_view>

namespace zarvo::sim {

// True when NAME is a field and VALUE fits its kind; `why` says what is wrong otherwise.
bool CheckAssignment(std::string_view name, std::string_view value, std::string& why);
void Assign(GameProgram& program, std::string_view name, std::string_view value);
void Assign(ProgramState& state, std::string_view name, std::string_view value);

// The state as one JSON object on one line; enums print as their numbers.
std::string StateJson(const GameProgram& program);
std::string StateJson(const ProgramState& state);
// A session's shared state: the movement ticks run, the hash, the shared fields (GameState as "playing").
// `local`, when given, is this side's own object, printed as "local" after the shared fields.
std::string SharedStateJson(const ProgramState& state, int64_t tick, uint64_t hash, const std::string& local = {});
// Players 1 and 2 as an array of objects, each member as its field prints.
std::string PlayersJson(const ProgramState& state);

}  // namespace zarvo::sim
