// Reader and writer of the settings file's sections and keys, finding every key on the line the game reads.
//
// Lines are matched by the game's rules, so the tool shows and replaces exactly what the game uses:
// a line ends at CR (an LF right after it belongs to the line end) or at a lone LF, a header is a
// line that starts with "[" and ends with "]", names compare case-sensitively, and a key line is one
// that starts at its first character with the key and is longer than it. The value is the line
// without the key and the two separator characters; the reader also drops the layout blanks around it.
#include "profile_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::config {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

struct Line {
  std::size_t begin = 0;
  std::size_t textEnd = 0;  // first byte of the line end (or of the next line when there is none)
  std::size_t end = 0;      // first byte of the next line
};

std::vector<Line> SplitLines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    Line line;
    line.begin = pos;
    const std::size_t stop = content.find_first_of("\r\n", pos);
    if (stop == std::string_view::npos) {
      line.textEnd = line.end = content.size();
    } else {
      line.textEnd = stop;
      line.end = stop + 1;
      if (content[stop] == '\r' && line.end < content.size() && content[line.end] == '\n') {
        ++line.end;
      }
    }
    lines.push_back(line);
    pos = line.end;
  }
  return lines;
}

std::string_view TextOf(std::string_view content, const Line& line) {
  return content.substr(line.begin, line.textEnd - line.begin);
}

bool IsHeader(std::string_view text) {
  return text.size() >= 2 && text.front() == '[' && text.back() == ']';
}

bool IsKeyLine(std::string_view text, std::string_view key) {
  return text.size() > key.size() && text.starts_with(key);
}

// Only blanks, as the game trims: a tab stays part of the value for both programs.
std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string_view ValueOf(std::string_view text, std::string_view key) {
  const std::size_t start = key.size() + 2;
  return TrimBlanks(start < text.size() ? text.substr(start) : std::string_view{});
}

// Where a key stands in the file, or where a new one would go.
struct KeyPlace {
  std::optional<std::size_t> hit;            // line of the first matching key
  std::optional<std::size_t> sectionLast;    // last non-empty line of the section's first occurrence
};

KeyPlace Locate(std::string_view content, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
  KeyPlace place;
  std::string_view current;
  bool inFirstOccurrence = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = TextOf(content, lines[i]);
    if (IsHeader(text)) {
      current = text.substr(1, text.size() - 2);
      inFirstOccurrence = current == section && !place.sectionLast;
      if (inFirstOccurrence) {
        place.sectionLast = i;
      }
      continue;
    }
    if (current == section && IsKeyLine(text, key)) {
      place.hit = i;
      return place;
    }
    if (inFirstOccurrence && !text.empty()) {
      place.sectionLast = i;
    }
  }
  return place;
}

enum class FileState { Read, Missing, Failed };

FileState ReadWholeFile(const std::filesystem::path& file, std::string& content) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT ? FileState::Missing : FileState::Failed;
  }
  content.clear();
  char chunk[8192];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) {
      break;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      ::close(fd);
      return FileState::Failed;
    }
    content.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return FileState::Read;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t put = ::write(fd, data.data(), data.size());
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

mode_t ModeForReplacement(const std::filesystem::path& file) {
  struct stat old {};
  if (::stat(file.c_str(), &old) == 0) {
    return old.st_mode & 07777;
  }
  const mode_t mask = ::umask(0);  // the tool is single-threaded, so reading the mask this way is safe
  ::umask(mask);
  return 0666 & ~mask;
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The game may read the file at any moment and a crash or a full disk must not lose it, so the new
// content goes to a temporary file in the same folder and replaces the old one in a single rename.
bool ReplaceFile(const std::filesystem::path& file, std::string_view content) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  std::string temp = (folder / (file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool written = WriteAll(fd, content) && ::fchmod(fd, ModeForReplacement(file)) == 0 && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

bool FitsOnOneLine(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string KeyLine(std::string_view key, std::string_view value) {
  std::string line(key);
  line += " = ";
  line += value;
  line += kLineEnd;
  return line;
}

bool EndsLine(std::string_view content) {
  return content.ends_with('\r') || content.ends_with('\n');
}

std::string WithKey(std::string_view content, std::string_view section, std::string_view key,
                    std::string_view value) {
  const std::vector<Line> lines = SplitLines(content);
  const KeyPlace place = Locate(content, lines, section, key);
  std::string result;
  if (place.hit) {
    const Line& line = lines[*place.hit];
    result.append(content.substr(0, line.begin));
    result += KeyLine(key, value);
    result.append(content.substr(line.end));
  } else if (place.sectionLast) {
    const Line& line = lines[*place.sectionLast];
    result.append(content.substr(0, line.end));
    if (line.textEnd == line.end) {
      result += kLineEnd;
    }
    result += KeyLine(key, value);
    result.append(content.substr(line.end));
  } else {
    result.append(content);
    if (!content.empty() && !EndsLine(content)) {
      result += kLineEnd;  // otherwise the game would read the old last line and the header as one line
    }
    result += "[";
    result += section;
    result += "]";
    result += kLineEnd;
    result += KeyLine(key, value);
  }
  return result;
}

}  // namespace

std::size_t ReadProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                              std::span<char> buffer, const std::filesystem::path& file) {
  if (buffer.empty()) {
    return 0;
  }
  std::string content;
  std::string_view value = fallback;
  if (ReadWholeFile(file, content) == FileState::Read) {
    const std::vector<Line> lines = SplitLines(content);
    const KeyPlace place = Locate(content, lines, section, key);
    if (place.hit) {
      value = ValueOf(TextOf(content, lines[*place.hit]), key);
    }
  }
  const std::size_t count = std::min(value.size(), buffer.size() - 1);
  std::copy_n(value.begin(), count, buffer.begin());
  buffer[count] = '\0';
  return count;
}

std::optional<std::string> WithProfileString(std::string_view content, std::string_view section, std::string_view key,
                                             std::string_view value) {
  if (section.empty() || key.empty() || !FitsOnOneLine(section) || !FitsOnOneLine(key) || !FitsOnOneLine(value)) {
    return std::nullopt;
  }
  return WithKey(content, section, key, value);
}

int32_t WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                           const std::filesystem::path& file) {
  // A line break in any part would put extra lines, perhaps whole sections, into the file.
  if (section.empty() || key.empty() || !FitsOnOneLine(section) || !FitsOnOneLine(key) || !FitsOnOneLine(value)) {
    return 0;
  }
  std::string content;
  if (ReadWholeFile(file, content) == FileState::Failed) {
    return 0;
  }
  return ReplaceFile(file, WithKey(content, section, key, value)) ? 1 : 0;
}

}  // namespace zarvo::config
