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
    // A file that was looked for and why it could not be read: the log keeps its old line, standard error
    // names the file.
    GameError(int32_t number, std::string description, std::string file, std::string fileReason)
        : GameError(number, std::move(description)) {
        m_file = std::move(file);
        m_fileReason = std::move(fileReason);
    }

    int32_t Number() const { return m_number; }
    const std::string& Description() const { return m_description; }
    const std::string& File() const { return m_file; }
    const std::string& FileReason() const { return m_fileReason; }

private:
    int32_t m_number;
    std::string m_description;
    std::string m_file;
    std::string m_fileReason;
};

// One numbering for the whole game; the texts show in the log.
namespace Err {
inline constexpr int32_t InvalidArgument = 5;
inline constexpr int32_t Overflow = 6;
inline constexpr int32_t DivisionByZero = 11;
inline constexpr int32_t TypeMismatch = 13;
inline constexpr int32_t FileNotFound = 53;
inline constexpr int32_t ReadPastEnd = 62;
inline constexpr int32_t FileAccess = 75;
inline constexpr int32_t PathNotFound = 76;
inline constexpr int32_t KeyboardRead = 90;
// The display: the recording display and the SDL display raise the same numbers for the same failures.
inline constexpr int32_t DisplayNotOpen = 91;
inline constexpr int32_t UnsupportedDisplaySize = 101;
inline constexpr int32_t UnsupportedColourDepth = 102;
inline constexpr int32_t TooLargeForRenderer = 103;
inline constexpr int32_t FullScreen = 104;
inline constexpr int32_t BackBuffer = 105;
inline constexpr int32_t Blit = 110;
inline constexpr int32_t Draw = 111;
inline constexpr int32_t Present = 112;
inline constexpr int32_t LoadPicture = 120;
inline constexpr int32_t ConvertPicture = 121;
inline constexpr int32_t SpriteSurface = 122;
inline constexpr int32_t NoFont = 130;
inline constexpr int32_t RenderText = 131;
inline constexpr int32_t InvalidPicture = 481;
}  // namespace Err

[[noreturn]] inline void RaiseOverflow() { throw GameError(Err::Overflow, "Overflow"); }
[[noreturn]] inline void RaiseInvalidArgument() {
    throw GameError(Err::InvalidArgument, "Invalid procedure call or argument");
}
[[noreturn]] inline void RaiseTypeMismatch() { throw GameError(Err::TypeMismatch, "Type mismatch"); }

}  // namespace zarvo
