// Reader and writer of the settings file's sections and keys, finding every key on the line the game reads.
//
// Lines are matched by the game's own rules (common/settings_text.h), so the tool shows and replaces exactly
// what the game uses. Where the game raises, the tool goes on: a file it cannot read gives the defaults.
#include "profile_file.h"

#include "common/settings_text.h"
#include "common/unfinished_save.h"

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

using settings_text::IsKeyLine;
using settings_text::IsSectionHeader;
using settings_text::SectionName;
using Line = settings_text::SettingsLine;

std::string_view TextOf(std::string_view content, const Line& line) {
    return content.substr(line.Begin, line.TextEnd - line.Begin);
}

// The layout blanks around the value are dropped; a line just one longer than the key shows as empty.
std::string_view ValueOf(std::string_view text, std::string_view key) {
    return settings_text::TrimBlanks(settings_text::ValueAfterKey(text, key).value_or(std::string_view{}));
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
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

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

enum class Replace { Done, InPlaceInstead };

// The game may read the file at any moment and a crash or a full disk must not lose it, so the new
// content goes to a temporary file in the same folder and replaces the old one in a single rename. The
// temporary file stays locked until it has its final name, so a start-up never takes it for a killed save's.
std::error_code ReplaceFile(const std::filesystem::path& file, const struct stat* old, std::string_view content,
                            Replace& outcome) {
    outcome = Replace::Done;
    const std::filesystem::path folder = FolderOf(file);
    std::string temp;
    const int made = MakeLockedTemp(folder, SaveTempPrefix(file), temp);
    if (made < 0) {
        if (old != nullptr && (errno == EACCES || errno == EPERM)) {
            outcome = Replace::InPlaceInstead;
            return {};
        }
        return LastError();
    }
    Descriptor fd(made);
    const auto giveUp = [&](Replace next) {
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
            return giveUp(Replace::InPlaceInstead);  // only the file itself still has its owner
        }
    } else {
        const mode_t mask = ::umask(0);  // the tool is single-threaded, so reading the mask this way is safe
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd.Get(), mode) != 0 || !WriteAllAt(fd.Get(), content, 0) || ::fsync(fd.Get()) != 0 ||
        ::rename(temp.c_str(), file.c_str()) != 0) {
        return giveUp(Replace::Done);
    }
    SyncFolder(folder);
    return {};
}

// The cases a replace would break (other hard links, an owner that a new file cannot get) or cannot do (a
// folder the user may not write) overwrite the file itself, with the old content kept until the new is synced.
std::error_code WriteInPlace(const std::filesystem::path& file, const struct stat& expected, std::string_view before,
                             std::string_view after, const std::filesystem::path& stateFolder) {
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
    return WriteInPlaceKeepingCopy(fd.Get(), file, before, after, stateFolder);
}

// The line end new lines take: the file's own (its first), or CR LF for a file without any.
std::string_view LineEndOf(std::string_view content) {
    const std::size_t stop = content.find_first_of("\r\n");
    if (stop == std::string_view::npos) {
        return "\r\n";
    }
    if (content[stop] == '\n') {
        return "\n";
    }
    return stop + 1 < content.size() && content[stop + 1] == '\n' ? "\r\n" : "\r";
}

void AppendKeyLine(std::string& out, std::string_view key, std::string_view value, std::string_view end) {
    out += key;
    out += " = ";
    out += value;
    out += end;
}

bool EndsLine(std::string_view content) { return content.ends_with('\r') || content.ends_with('\n'); }

// One entry per key; a key given twice takes the place of its first and the value of its last.
std::vector<const ProfileEntry*> Distinct(std::span<const ProfileEntry> entries) {
    std::vector<const ProfileEntry*> distinct;
    for (const ProfileEntry& entry : entries) {
        const auto same = std::find_if(distinct.begin(), distinct.end(), [&](const ProfileEntry* e) {
            return e->section == entry.section && e->key == entry.key;
        });
        if (same == distinct.end()) {
            distinct.push_back(&entry);
        } else {
            *same = &entry;
        }
    }
    return distinct;
}

// Where each entry goes, found in one pass: the first key line of its key in its section, else after the
// last non-empty line of the section's first occurrence, else in a new section at the end.
struct Placement {
    std::vector<std::optional<std::size_t>> hit;   // by entry: Begin of its line
    std::vector<std::string_view> sections;        // the entries' sections, in order of first mention
    std::vector<std::optional<Line>> sectionLast;  // by section
    std::vector<std::size_t> sectionOf;            // by entry
};

Placement Place(std::string_view content, const std::vector<const ProfileEntry*>& entries) {
    Placement place;
    place.hit.resize(entries.size());
    for (const ProfileEntry* entry : entries) {
        const auto known = std::find(place.sections.begin(), place.sections.end(), entry->section);
        place.sectionOf.push_back(static_cast<std::size_t>(known - place.sections.begin()));
        if (known == place.sections.end()) {
            place.sections.push_back(entry->section);
        }
    }
    place.sectionLast.resize(place.sections.size());
    std::vector<std::size_t> wanted;  // the entries of the current section still without their line
    constexpr std::size_t NotFound = std::string_view::npos;
    std::size_t firstOccurrence = NotFound;  // GCC 12 misreads an optional here as used uninitialised
    for (settings_text::SettingsLines lines(content); !lines.AtEnd();) {
        const Line line = lines.Next();
        const std::string_view text = lines.TextOf(line);
        if (IsSectionHeader(text)) {
            const std::string_view name = SectionName(text);
            const auto known = std::find(place.sections.begin(), place.sections.end(), name);
            const std::size_t section = static_cast<std::size_t>(known - place.sections.begin());
            firstOccurrence = NotFound;
            wanted.clear();
            if (known == place.sections.end()) {
                continue;
            }
            if (!place.sectionLast[section]) {
                firstOccurrence = section;
                place.sectionLast[section] = line;
            }
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (place.sectionOf[i] == section && !place.hit[i]) {
                    wanted.push_back(i);
                }
            }
            continue;
        }
        if (firstOccurrence != NotFound && !text.empty()) {
            place.sectionLast[firstOccurrence] = line;
        }
        std::erase_if(wanted, [&](std::size_t i) {
            if (!IsKeyLine(text, entries[i]->key)) {
                return false;
            }
            place.hit[i] = line.Begin;
            return true;
        });
    }
    return place;
}

}  // namespace

std::error_code ReadProfileFile(const std::filesystem::path& file, std::string& content) {
    content.clear();
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return LastError();
    }
    // A FIFO would block the reader and a device might act on being opened, so the type is checked before
    // opening; O_NONBLOCK and the second check cover a file swapped in between.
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
    // One allocation of the file's size and a byte to see its end in: growing by appends would hold up to
    // twice that at a time.
    content.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == content.size()) {
            content.resize(content.size() + 8192);  // the file grew since it was measured
        }
        const ssize_t got = ::read(fd.Get(), content.data() + filled, content.size() - filled);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const std::error_code failure = LastError();
            content.clear();
            return failure;
        }
        filled += static_cast<std::size_t>(got);
    }
    content.resize(filled);
    return {};
}

std::string_view FindProfileValue(std::string_view content, std::string_view section, std::string_view key,
                                  std::string_view fallback) {
    if (const auto line = settings_text::FindKeyLine(content, section, key)) {
        return ValueOf(TextOf(content, *line), key);
    }
    return fallback;
}

std::size_t ReadProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                              std::span<char> buffer, const std::filesystem::path& file) {
    if (buffer.empty()) {
        return 0;
    }
    std::string content;
    std::string_view value = fallback;
    if (!ReadProfileFile(file, content)) {
        value = FindProfileValue(content, section, key, fallback);
    }
    const std::size_t count = std::min(value.size(), buffer.size() - 1);
    std::copy_n(value.begin(), count, buffer.begin());
    buffer[count] = '\0';
    return count;
}

// The game's reader ends lines at CR and LF only; a NUL is an ordinary byte of a value to it.
bool FitsOnOneLine(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

std::string TempPrefix(const std::filesystem::path& file) { return SaveTempPrefix(file); }

// A line break in any part would put extra lines, perhaps whole sections, into the file; a NUL in a name
// could never be matched.
static std::error_code CheckEntries(std::span<const ProfileEntry> entries) {
    const auto fitsName = [](std::string_view name) {
        return !name.empty() && FitsOnOneLine(name) && name.find('\0') == std::string_view::npos;
    };
    for (const ProfileEntry& entry : entries) {
        if (!fitsName(entry.section) || !fitsName(entry.key) || !FitsOnOneLine(entry.value)) {
            return Error(EINVAL);
        }
    }
    return {};
}

// The content with the entries stored, built beside it: the caller holds the old and the new content only.
static std::string Applied(std::string_view content, std::span<const ProfileEntry> entries) {
    const std::vector<const ProfileEntry*> distinct = Distinct(entries);
    const Placement place = Place(content, distinct);
    const std::string_view end = LineEndOf(content);
    std::size_t extra = 0;
    for (const ProfileEntry* entry : distinct) {
        extra += entry->section.size() + entry->key.size() + entry->value.size() + 16;
    }
    std::string result;
    result.reserve(content.size() + extra);
    const std::string_view text(content);
    // The entries that go at one line, in entry order: those that hit it, and after it those of its section.
    std::vector<std::size_t> atLine;
    for (settings_text::SettingsLines lines(text); !lines.AtEnd();) {
        const Line line = lines.Next();
        const std::string_view lineText = lines.TextOf(line);
        const std::string_view ownEnd =
            line.End > line.TextEnd ? text.substr(line.TextEnd, line.End - line.TextEnd) : end;
        bool replaced = false;
        for (std::size_t i = 0; i < distinct.size(); ++i) {
            if (place.hit[i] != line.Begin) {
                continue;
            }
            // A longer key keeps its line; the new one goes first, where the game looks.
            AppendKeyLine(result, distinct[i]->key, distinct[i]->value, ownEnd);
            replaced = replaced || !IsLongerKey(lineText, distinct[i]->key);
        }
        if (!replaced) {
            result.append(text.substr(line.Begin, line.End - line.Begin));
        }
        atLine.clear();
        for (std::size_t s = 0; s < place.sections.size(); ++s) {
            if (place.sectionLast[s] && place.sectionLast[s]->Begin == line.Begin) {
                for (std::size_t i = 0; i < distinct.size(); ++i) {
                    if (place.sectionOf[i] == s && !place.hit[i]) {
                        atLine.push_back(i);
                    }
                }
            }
        }
        if (!atLine.empty() && line.End == line.TextEnd && !replaced) {
            result += end;
        }
        for (const std::size_t i : atLine) {
            AppendKeyLine(result, distinct[i]->key, distinct[i]->value, end);
        }
    }
    bool first = true;
    for (std::size_t s = 0; s < place.sections.size(); ++s) {
        if (place.sectionLast[s]) {
            continue;
        }
        if (first && !result.empty() && !EndsLine(result)) {
            result += end;  // otherwise the game would read the old last line and the header as one line
        }
        first = false;
        result += "[";
        result += place.sections[s];
        result += "]";
        result += end;
        for (std::size_t i = 0; i < distinct.size(); ++i) {
            if (place.sectionOf[i] == s) {
                AppendKeyLine(result, distinct[i]->key, distinct[i]->value, end);
            }
        }
    }
    return result;
}

std::error_code ApplyProfileStrings(std::string& content, std::span<const ProfileEntry> entries) {
    if (const std::error_code failure = CheckEntries(entries)) {
        return failure;
    }
    if (!entries.empty()) {
        content = Applied(content, entries);
    }
    return {};
}

std::error_code WriteProfileStrings(std::span<const ProfileEntry> entries, const std::filesystem::path& file,
                                    const std::filesystem::path& stateFolder) {
    if (const std::error_code failure = CheckEntries(entries)) {
        return failure;
    }
    std::filesystem::path target = file;
    if (const std::error_code failure = FollowLinks(target)) {
        return failure;
    }
    // A save cut off earlier is undone before this one reads the file; its temporary files go.
    RestoreUnfinishedSave(target, stateFolder);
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
        if (const std::error_code failure = ReadProfileFile(target, content)) {
            return failure;
        }
    }
    const std::string updated = Applied(content, entries);
    // Other names of the file must go on seeing it, which a replace would take from them.
    Replace outcome = exists && old.st_nlink > 1 ? Replace::InPlaceInstead : Replace::Done;
    if (outcome == Replace::Done) {
        if (const std::error_code failure = ReplaceFile(target, exists ? &old : nullptr, updated, outcome)) {
            return failure;
        }
    }
    return outcome == Replace::InPlaceInstead ? WriteInPlace(target, old, content, updated, stateFolder)
                                              : std::error_code{};
}

int32_t WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                           const std::filesystem::path& file) {
    const ProfileEntry entry{std::string(section), std::string(key), std::string(value)};
    return WriteProfileStrings(std::span(&entry, 1), file) ? 0 : 1;
}

}  // namespace zarvo::config
