// Reader and writer of the settings file's sections and keys, finding every key on the line the game reads.
//
// Lines are matched by the game's own rules (common/settings_text.h), so the tool shows and replaces exactly
// what the game uses. Where the game raises, the tool goes on: a file it cannot read gives the defaults.
#include "profile_file.h"

#include "common/settings_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::config {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

using settings_text::IsKeyLine;
using settings_text::IsSectionHeader;
using settings_text::SectionName;
using Line = settings_text::SettingsLine;

std::vector<Line> SplitLines(std::string_view content) {
    std::vector<Line> lines;
    for (settings_text::SettingsLines reader(content); !reader.AtEnd();) {
        lines.push_back(reader.Next());
    }
    return lines;
}

std::string_view TextOf(std::string_view content, const Line& line) {
    return content.substr(line.Begin, line.TextEnd - line.Begin);
}

// The layout blanks around the value are dropped; a line just one longer than the key shows as empty.
std::string_view ValueOf(std::string_view text, std::string_view key) {
    return settings_text::TrimBlanks(settings_text::ValueAfterKey(text, key).value_or(std::string_view{}));
}

// Where a key stands in the file, or where a new one would go.
struct KeyPlace {
    std::optional<std::size_t> hit;          // line of the first matching key
    std::optional<std::size_t> sectionLast;  // last non-empty line of the section's first occurrence
};

KeyPlace Locate(std::string_view content, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
    KeyPlace place;
    std::string_view current;
    bool inFirstOccurrence = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = TextOf(content, lines[i]);
        if (IsSectionHeader(text)) {
            current = SectionName(text);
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

bool IsNameCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || c == '_' ||
           byte >= 0x80;
}

// "dispXOld = 1280" is the line the game reads for dispX, yet it names another key.
bool IsLongerKey(std::string_view text, std::string_view key) { return IsNameCharacter(text[key.size()]); }

std::error_code LastError() { return {errno, std::generic_category()}; }
std::error_code Error(int number) { return {number, std::generic_category()}; }

// Why a file of this type is neither read nor written.
std::error_code NotRegular(mode_t mode) { return Error(S_ISDIR(mode) ? EISDIR : ENOTSUP); }

// Closes a descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// A FIFO would block the reader and a device might act on being opened, so the type is checked before
// opening; O_NONBLOCK and the second check cover a file swapped in between.
std::error_code ReadWholeFile(const std::filesystem::path& file, std::string& content) {
    content.clear();
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return LastError();
    }
    if (!S_ISREG(info.st_mode)) {
        return NotRegular(info.st_mode);
    }
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        return LastError();
    }
    if (::fstat(fd.Get(), &info) != 0) {
        return LastError();
    }
    if (!S_ISREG(info.st_mode)) {
        return NotRegular(info.st_mode);
    }
    char chunk[8192];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
        if (got == 0) {
            return {};
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        content.append(chunk, static_cast<std::size_t>(got));
    }
}

bool WriteAllAt(int fd, std::string_view data, off_t offset) {
    while (!data.empty()) {
        const ssize_t put = ::pwrite(fd, data.data(), data.size(), offset);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
        offset += put;
    }
    return true;
}

void SyncFolder(const std::filesystem::path& folder) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid()) {
        ::fsync(fd.Get());
    }
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// The file a save has to change: a symbolic link is followed to its target, which keeps the link.
std::error_code FollowLinks(std::filesystem::path& file) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0) {
            return errno == ENOENT ? std::error_code{} : LastError();
        }
        if (!S_ISLNK(info.st_mode)) {
            return {};
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(file.c_str(), target.data(), target.size());
        if (length < 0) {
            return LastError();
        }
        target.resize(static_cast<std::size_t>(length));
        file = std::filesystem::path(target).is_absolute() ? std::filesystem::path(target) : FolderOf(file) / target;
    }
    return Error(ELOOP);
}

// Temporary files left by a save that was killed: nothing else would ever remove them.
void RemoveStaleTemps(const std::filesystem::path& folder, std::string_view prefix) {
    constexpr time_t kStaleSeconds = 60;
    const time_t now = ::time(nullptr);
    std::error_code ignored;
    for (std::filesystem::directory_iterator it(folder, ignored), end; !ignored && it != end; it.increment(ignored)) {
        const std::string name = it->path().filename().string();
        struct stat info {};
        if (!name.starts_with(prefix) || ::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        if (info.st_mtime < now - kStaleSeconds) {
            ::unlink(it->path().c_str());
        }
    }
}

// Overwrites the file itself, for the cases a replace would break (other hard links, an owner that a new
// file cannot get) or cannot do (a folder the user may not write). A crash during it can leave a mix;
// a failure it sees is undone by writing the old content back. Space is claimed first, so a full disk
// fails before any byte changes.
std::error_code WriteInPlace(const std::filesystem::path& file, const struct stat& expected, std::string_view before,
                             std::string_view after) {
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        return LastError();
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        return LastError();
    }
    if (info.st_dev != expected.st_dev || info.st_ino != expected.st_ino || !S_ISREG(info.st_mode)) {
        return Error(EAGAIN);  // replaced since it was read
    }
    if (after.size() > before.size()) {
        const int reserved = ::fallocate(fd.Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(after.size()));
        if (reserved != 0 && errno != EOPNOTSUPP) {
            return LastError();
        }
    }
    if (WriteAllAt(fd.Get(), after, 0) && ::ftruncate(fd.Get(), static_cast<off_t>(after.size())) == 0 &&
        ::fsync(fd.Get()) == 0) {
        return {};
    }
    const std::error_code failure = LastError();
    if (WriteAllAt(fd.Get(), before, 0) && ::ftruncate(fd.Get(), static_cast<off_t>(before.size())) == 0) {
        ::fsync(fd.Get());
    }
    return failure;
}

enum class Replace { Done, InPlaceInstead };

// The game may read the file at any moment and a crash or a full disk must not lose it, so the new
// content goes to a temporary file in the same folder and replaces the old one in a single rename.
std::error_code ReplaceFile(const std::filesystem::path& file, const struct stat* old, std::string_view content,
                            Replace& outcome) {
    outcome = Replace::Done;
    const std::filesystem::path folder = FolderOf(file);
    const std::string prefix = TempPrefix(file);
    RemoveStaleTemps(folder, prefix);
    std::string temp = (folder / (prefix + "XXXXXX")).string();
    const int made = ::mkostemp(temp.data(), O_CLOEXEC);
    if (made < 0) {
        if (old != nullptr && (errno == EACCES || errno == EPERM)) {
            outcome = Replace::InPlaceInstead;
            return {};
        }
        return LastError();
    }
    Descriptor fd(made);
    const auto give_up = [&](Replace next) {
        const std::error_code failure = LastError();
        ::unlink(temp.c_str());
        outcome = next;
        return next == Replace::InPlaceInstead ? std::error_code{} : failure;
    };
    mode_t mode = 0;
    if (old != nullptr) {
        mode = old->st_mode & 07777;
        if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
            ::fchown(fd.Get(), old->st_uid, old->st_gid) != 0) {
            return give_up(Replace::InPlaceInstead);  // only the file itself still has its owner
        }
    } else {
        const mode_t mask = ::umask(0);  // the tool is single-threaded, so reading the mask this way is safe
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd.Get(), mode) != 0 || !WriteAllAt(fd.Get(), content, 0) || ::fsync(fd.Get()) != 0 ||
        ::close(fd.Release()) != 0 || ::rename(temp.c_str(), file.c_str()) != 0) {
        return give_up(Replace::Done);
    }
    SyncFolder(folder);
    return {};
}

std::string KeyLine(std::string_view key, std::string_view value) {
    std::string line(key);
    line += " = ";
    line += value;
    line += kLineEnd;
    return line;
}

bool EndsLine(std::string_view content) { return content.ends_with('\r') || content.ends_with('\n'); }

std::string WithKey(std::string_view content, std::string_view section, std::string_view key, std::string_view value) {
    const std::vector<Line> lines = SplitLines(content);
    const KeyPlace place = Locate(content, lines, section, key);
    std::string result;
    if (place.hit) {
        const Line& line = lines[*place.hit];
        const bool keepLine = IsLongerKey(TextOf(content, line), key);  // the new line goes first, where the game looks
        result.append(content.substr(0, line.Begin));
        result += KeyLine(key, value);
        result.append(content.substr(keepLine ? line.Begin : line.End));
    } else if (place.sectionLast) {
        const Line& line = lines[*place.sectionLast];
        result.append(content.substr(0, line.End));
        if (line.TextEnd == line.End) {
            result += kLineEnd;
        }
        result += KeyLine(key, value);
        result.append(content.substr(line.End));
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
    if (!ReadWholeFile(file, content)) {
        if (const auto line = settings_text::FindKeyLine(content, section, key)) {
            value = ValueOf(TextOf(content, *line), key);
        }
    }
    const std::size_t count = std::min(value.size(), buffer.size() - 1);
    std::copy_n(value.begin(), count, buffer.begin());
    buffer[count] = '\0';
    return count;
}

bool FitsOnOneLine(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Built by appending: GCC 12 misreads a prepend to a temporary ("." + name) as an overlapping copy at -O2.
std::string TempPrefix(const std::filesystem::path& file) {
    std::string prefix = ".";
    prefix += file.filename().string();
    prefix += ".zarvo-tmp-";
    return prefix;
}

// A line break in any part would put extra lines, perhaps whole sections, into the file.
static std::error_code CheckEntries(std::span<const ProfileEntry> entries) {
    for (const ProfileEntry& entry : entries) {
        if (entry.section.empty() || entry.key.empty() || !FitsOnOneLine(entry.section) || !FitsOnOneLine(entry.key) ||
            !FitsOnOneLine(entry.value)) {
            return Error(EINVAL);
        }
    }
    return {};
}

std::error_code ApplyProfileStrings(std::string& content, std::span<const ProfileEntry> entries) {
    if (const std::error_code failure = CheckEntries(entries)) {
        return failure;
    }
    for (const ProfileEntry& entry : entries) {
        content = WithKey(content, entry.section, entry.key, entry.value);
    }
    return {};
}

std::error_code WriteProfileStrings(std::span<const ProfileEntry> entries, const std::filesystem::path& file) {
    if (const std::error_code failure = CheckEntries(entries)) {
        return failure;
    }
    std::filesystem::path target = file;
    if (const std::error_code failure = FollowLinks(target)) {
        return failure;
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        return LastError();
    }
    std::string content;
    if (exists) {
        if (!S_ISREG(old.st_mode)) {
            return NotRegular(old.st_mode);
        }
        // A file without any write bit is read-only for everyone, root included, as the read-only attribute is.
        if ((old.st_mode & 0222) == 0) {
            return Error(EACCES);
        }
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            return LastError();
        }
        if (const std::error_code failure = ReadWholeFile(target, content)) {
            return failure;
        }
    }
    std::string updated = content;
    if (const std::error_code failure = ApplyProfileStrings(updated, entries)) {
        return failure;
    }
    // Other names of the file must go on seeing it, which a replace would take from them.
    Replace outcome = exists && old.st_nlink > 1 ? Replace::InPlaceInstead : Replace::Done;
    if (outcome == Replace::Done) {
        if (const std::error_code failure = ReplaceFile(target, exists ? &old : nullptr, updated, outcome)) {
            return failure;
        }
    }
    return outcome == Replace::InPlaceInstead ? WriteInPlace(target, old, content, updated) : std::error_code{};
}

int32_t WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                           const std::filesystem::path& file) {
    const ProfileEntry entry{std::string(section), std::string(key), std::string(value)};
    return WriteProfileStrings(std::span(&entry, 1), file) ? 0 : 1;
}

}  // namespace zarvo::config
