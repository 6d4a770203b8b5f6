// The diagnostic log: the screen log of the start-up window and the Debug.txt record of display failures.
#pragma once

#include "clock.h"
#include "errors.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zarvo {

// The whole text of the log box; lines are only ever appended, each with CR LF.
class ScreenLog {
public:
    using Listener = std::function<void(const std::string& wholeText)>;

    void LogLine(std::string_view text);
    const std::string& Text() const { return m_text; }
    // The window shows the text as it grows.
    void SetListener(Listener listener) { m_listener = std::move(listener); }

private:
    std::string m_text;
    Listener m_listener;
};

// Appends `text` and CR LF to Debug.txt in the program folder, creating it; raises when that fails.
void LogToFile(const std::filesystem::path& programFolder, std::string_view text);

// "hh:mm:ss" then "mm-dd-yyyy", nothing between: 18 characters.
std::string TimeDateText(const LocalDateTime& t);

// "Error 5: Overflow"
std::string ErrorText(const GameError& e);

}  // namespace zarvo
