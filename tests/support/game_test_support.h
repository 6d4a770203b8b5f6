// What the game's tests share: the temporary folder and the check that a call raises one game error.
#pragma once

#include "core/errors.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zarvo::test {

// The number of the game error a call raises, or 0 when it returns.
template <typename Call>
int32_t GameErrorOf(Call&& call) {
    try {
        call();
    } catch (const GameError& e) {
        return e.Number();
    }
    return 0;
}

}  // namespace zarvo::test

// The statement raises the game error `number` (and no other, and does not return).
#define EXPECT_GAME_ERROR(statement, number) \
    EXPECT_EQ(::zarvo::test::GameErrorOf([&] { (void)(statement); }), (number)) << #statement
