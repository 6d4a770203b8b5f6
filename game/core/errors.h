// Errors the game raises: a number and a description, caught only where start-up, the display and the loop say.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zarvo {

class GameError : public std::runtime_error {
public:
    GameError(int32_t number, std::string description)
        : std::runtime_error(description), m_number(number), m_description(std::move(description)) {}

    int32_t Number() const { return m_number; }
    const std::string& Description() const { return m_description; }

private:
    int32_t m_number;
    std::string m_description;
};

// One numbering for the whole game; the texts show in the log.
namespace Err {
inline constexpr int32_t InvalidArgument = 5;
inline constexpr int32_t Overflow = 6;
inline constexpr int32_t TypeMismatch = 13;
inline constexpr int32_t FileNotFound = 53;
inline constexpr int32_t ReadPastEnd = 62;
inline constexpr int32_t FileAccess = 75;
inline constexpr int32_t PathNotFound = 76;
inline constexpr int32_t KeyboardRead = 90;
inline constexpr int32_t DisplayFailure = 100;
}

[[noreturn]] inline void RaiseOverflow() { throw GameError(Err::Overflow, "Overflow"); }
[[noreturn]] inline void RaiseInvalidArgument() { throw GameError(Err::InvalidArgument, "Invalid procedure call or argument"); }
[[noreturn]] inline void RaiseTypeMismatch() { throw GameError(Err::TypeMismatch, "Type mismatch"); }

// Thrown by the actions that end the program at once; only main catches it.
struct ProgramEnded {};

}  // namespace zarvo
