// Screen log and file log.
#include "log.h"

#include "numbers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zarvo {

// The listener gets the whole text after each line, not just the addition; without a listener the
// text still collects.
void ScreenLog::LogLine(std::string_view text) {
    m_text.append(text);
    m_text.append("\r\n");
    if (m_listener) m_listener(m_text);
}

void LogToFile(const std::filesystem::path& programFolder, std::string_view text) {
    const std::filesystem::path path = programFolder / "Debug.txt";
    // Binary mode keeps the CR LF exactly as written on platforms that translate line ends.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) throw GameError(Err::FileAccess, "Path/File access error (" + std::string(std::strerror(errno)) + ")");
    std::string record(text);
    record.append("\r\n");
    const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    // Buffered data may fail only when fclose flushes it, so both results count. The write's errno
    // is saved first because fclose may overwrite it.
    const int saved = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        throw GameError(Err::FileAccess,
                        "Path/File access error (" + std::string(std::strerror(written ? errno : saved)) + ")");
}

std::string TimeDateText(const LocalDateTime& t) {
    // The remainders keep each field to its width: 18 characters and the terminator fit the
    // buffer.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d%02d-%02d-%04d", t.Hour % 100, t.Minute % 100, t.Second % 100,
                  t.Month % 100, t.Day % 100, t.Year % 10000);
    return buf;
}

std::string ErrorText(const GameError& e) { return "Error " + IntegerText(e.Number()) + ": " + e.Description(); }

}  // namespace zarvo
