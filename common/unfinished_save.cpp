// A write in place cannot be made atomic, so it is made undoable: the old content is kept, synced, before the
// first byte changes and is dropped only once the new content is synced. The copy records the file it
// belongs to and what the finished write looks like, so a start that finds it can tell a finished write
// (the removal of the copy was lost) from one that was cut off.
#include "common/unfinished_save.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zarvo {

namespace {

// Overwrites a settings file in place with a way back, and at start-up undoes an overwrite that
// was cut off. WriteInPlaceKeepingCopy has KeepCopy publish the old content, writes and syncs the
// new, then drops the copy. RestoreUnfinishedSave looks for that copy in the same two places and
// compares the file with the old content and with the recorded size and hash of the new. The two
// sides meet only through files, so copy names, header layout and hash have to agree between them.
// Locks on temporary files keep the start-up cleaning away from a running save.
constexpr std::string_view CopyMagic = "zarvo-old-content 1\n";
constexpr std::string_view CopySuffix = ".zarvo-old";
constexpr std::string_view TempMarker = ".zarvo-tmp-";
// The tool's second settings file; both programs name it so.
constexpr std::string_view ControlsFileName = "zarvo.cfg";

std::error_code LastError() { return {errno, std::generic_category()}; }

// Closes the descriptor at the end of its scope, which also gives up a flock held through it;
// copying is barred because two owners would close it twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// 64-bit FNV-1a. Its value is stored in copy headers and forms part of file names in the state
// folder, so a change to it would leave existing copies unrecognised. The cast keeps bytes from
// 0x80 up from being sign-extended into the upper bits.
uint64_t Fnv1a(std::string_view data) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : data) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex(uint64_t value) {
    char digits[17];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
    return std::string(digits, result.ptr);
}

// Copies are named after the file's real place, so a link and its target share one copy.
std::filesystem::path RealPlace(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    if (ec) absolute = file;
    // weakly_canonical also resolves a path whose last parts do not exist, so a missing settings
    // file still has a name to look for copies under.
    std::filesystem::path real = std::filesystem::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : real;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

bool WriteAllAt(int fd, std::string_view data, off_t offset) {
    while (!data.empty()) {
        const ssize_t put = ::pwrite(fd, data.data(), data.size(), offset);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
        offset += put;
    }
    return true;
}

// A rename or removal is sure to outlast a power loss once its folder is synced too. A failure
// here is not reported.
void SyncFolder(const std::filesystem::path& folder) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid()) ::fsync(fd.Get());
}

std::error_code MakeFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return LastError();
    }
    return {};
}

// A regular file's whole content, read in one allocation; anything else is refused unopened where possible.
std::error_code ReadRegular(const std::filesystem::path& file, std::string& content) {
    content.clear();
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type test after the fstat
    // then refuses it.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) return LastError();
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return LastError();
    if (!S_ISREG(info.st_mode)) return {S_ISDIR(info.st_mode) ? EISDIR : ENOTSUP, std::generic_category()};
    content.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    for (;;) {
        // Also taken once the expected size has been read: a read into no room returns 0 and would
        // pass for the end of the file.
        if (filled == content.size()) content.resize(content.size() + 4096);  // grown since the fstat
        const ssize_t got = ::read(fd.Get(), content.data() + filled, content.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return LastError();
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    content.resize(filled);
    return {};
}

// Writes content over the open file and syncs it.
std::error_code Overwrite(int fd, std::string_view content) {
    // The cut comes after the write: going from 200 bytes to 180, the last 20 old bytes would stay
    // without it. The sync is last so that it covers both.
    if (WriteAllAt(fd, content, 0) && ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 && ::fsync(fd) == 0)
        return {};
    return LastError();
}

// The magic line, then a line with the sizes of path, old content and new content and the new
// content's hash, then the path; the caller puts the old content right after it. As its length is
// given, the path may hold blanks or line breaks. For /a/config.cfg with 200 old and 180 new bytes
// the second line begins "13 200 180 ".
std::string CopyHeader(const std::filesystem::path& real, std::string_view before, std::string_view after) {
    const std::string path = real.string();
    std::string header(CopyMagic);
    header += std::to_string(path.size()) + " " + std::to_string(before.size()) + " " + std::to_string(after.size()) +
              " " + Hex(Fnv1a(after)) + "\n";
    header += path;
    return header;
}

struct KeptCopy {
    std::filesystem::path file;
    std::size_t oldOffset = 0;  // where the old content starts in the copy's text
    std::size_t newSize = 0;
    uint64_t newHash = 0;
};

// Takes a number and the one character that must follow it: "13 200" with a blank as end gives 13
// and leaves "200". On failure, overflow and a missing end included, text stays as it was.
bool ReadNumber(std::string_view& text, char end, uint64_t& value, int base = 10) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (result.ec != std::errc{} || result.ptr == text.data() + text.size() || *result.ptr != end) return false;
    text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()) + 1);
    return true;
}

std::optional<KeptCopy> ParseCopy(std::string_view text) {
    if (!text.starts_with(CopyMagic)) return std::nullopt;
    std::string_view rest = text.substr(CopyMagic.size());
    uint64_t pathSize = 0, oldSize = 0, newSize = 0, newHash = 0;
    // The sizes must account for every byte, so a shortened or lengthened copy is refused;
    // pathSize is compared first so that the subtraction cannot wrap.
    if (!ReadNumber(rest, ' ', pathSize) || !ReadNumber(rest, ' ', oldSize) || !ReadNumber(rest, ' ', newSize) ||
        !ReadNumber(rest, '\n', newHash, 16) || rest.size() < pathSize || rest.size() - pathSize != oldSize)
        return std::nullopt;
    KeptCopy copy;
    copy.file = std::filesystem::path(std::string(rest.substr(0, pathSize)));
    copy.oldOffset = text.size() - oldSize;
    copy.newSize = newSize;
    copy.newHash = newHash;
    return copy;
}

// Publishes a synced copy of before for the write about to start; the place it took is returned in copy.
std::error_code KeepCopy(const std::filesystem::path& real, std::string_view before, std::string_view after,
                         const std::filesystem::path& stateFolder, std::filesystem::path& copy) {
    std::string temp;
    copy = CopyBeside(real);
    // The temporary file is made in the folder the copy will stand in, since a rename works only
    // within one file system.
    int made = MakeLockedTemp(FolderOf(real), SaveTempPrefix(real), temp);
    if (made < 0 && !stateFolder.empty()) {
        // Taken now, because the attempts in the state folder may change errno.
        const std::error_code besideFailure = LastError();
        copy = CopyInStateFolder(real, stateFolder);
        // The prefix comes from the copy's name here, hash included, and RestoreUnfinishedSave
        // cleans the state folder by the same prefix.
        if (MakeFolders(stateFolder) || (made = MakeLockedTemp(stateFolder, SaveTempPrefix(copy), temp)) < 0)
            return besideFailure;  // the folder of the file is what the user knows
    }
    if (made < 0) return LastError();
    Descriptor fd(made);
    const std::string header = CopyHeader(real, before, after);
    // Synced before the rename, so a file under the copy's final name has its whole content. The
    // descriptor, and with it the lock, is held until after the rename.
    if (!WriteAllAt(fd.Get(), header, 0) || !WriteAllAt(fd.Get(), before, static_cast<off_t>(header.size())) ||
        ::fsync(fd.Get()) != 0 || ::rename(temp.c_str(), copy.c_str()) != 0) {
        const std::error_code failure = LastError();
        ::unlink(temp.c_str());
        return failure;
    }
    // The copy's name must be on disk before the caller changes the first byte of the settings
    // file.
    SyncFolder(FolderOf(copy));
    return {};
}

void DropCopy(const std::filesystem::path& copy) {
    ::unlink(copy.c_str());
    SyncFolder(FolderOf(copy));
}

}  // namespace

std::string SaveTempPrefix(const std::filesystem::path& file) {
    std::string prefix = ".";
    prefix += file.filename().string();
    prefix += TempMarker;
    return prefix;
}

int MakeLockedTemp(const std::filesystem::path& folder, std::string_view prefix, std::string& path) {
    for (;;) {
        path = (folder / (std::string(prefix) + "XXXXXX")).string();
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        struct stat info {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &info) != 0) {
            // close and unlink may change errno, which the caller reads.
            const int error = errno;
            ::close(fd);
            ::unlink(path.c_str());
            errno = error;
            return -1;
        }
        if (info.st_nlink > 0) return fd;
        ::close(fd);  // removed by a start-up between its making and its locking: another name
    }
}

void RemoveAbandonedTemps(const std::filesystem::path& folder, std::string_view prefix) {
    std::error_code ignored;
    for (std::filesystem::directory_iterator it(folder, ignored), end; !ignored && it != end; it.increment(ignored)) {
        if (!it->path().filename().string().starts_with(prefix)) continue;
        // O_NOFOLLOW leaves links alone and O_NONBLOCK keeps a FIFO from holding the start-up. The
        // lock is then tried without waiting: a refusal means that a save still holds the file.
        // When it is granted, the removal happens under it, so a MakeLockedTemp waiting for the
        // same lock finds no link left and takes another name.
        Descriptor fd(::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // A save in progress holds its lock until its file has its final name.
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) ::unlink(it->path().c_str());
    }
}

std::filesystem::path CopyBeside(const std::filesystem::path& file) {
    std::string name = ".";
    name += file.filename().string();
    name += CopySuffix;
    return FolderOf(file) / name;
}

// Files from different folders can meet in the state folder, so the hash of the real path tells
// two files named config.cfg apart.
std::filesystem::path CopyInStateFolder(const std::filesystem::path& file, const std::filesystem::path& stateFolder) {
    std::string name = file.filename().string();
    name += "-";
    name += Hex(Fnv1a(RealPlace(file).string()));
    name += CopySuffix;
    return stateFolder / name;
}

std::error_code WriteInPlaceKeepingCopy(int fd, const std::filesystem::path& file, std::string_view before,
                                        std::string_view after, const std::filesystem::path& stateFolder) {
    const std::filesystem::path real = RealPlace(file);
    // Space first, so a full disk fails before any byte changes.
    if (after.size() > before.size() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(after.size())) != 0 && errno != EOPNOTSUPP)
        return LastError();
    std::filesystem::path copy;
    if (const std::error_code failure = KeepCopy(real, before, after, stateFolder, copy)) return failure;
    const std::error_code failure = Overwrite(fd, after);
    if (!failure) {
        DropCopy(copy);
        return {};
    }
    if (!Overwrite(fd, before)) DropCopy(copy);  // otherwise the next start restores from the copy
    // The first failure is returned even when the old content is back, as the new content was not
    // saved.
    return failure;
}

std::vector<std::string> RestoreUnfinishedSave(const std::filesystem::path& file,
                                               const std::filesystem::path& stateFolder) {
    std::vector<std::string> lines;
    if (file.empty()) return lines;
    const std::filesystem::path real = RealPlace(file);
    RemoveAbandonedTemps(FolderOf(real), SaveTempPrefix(real));
    std::vector<std::filesystem::path> copies{CopyBeside(real)};
    if (!stateFolder.empty()) {
        copies.push_back(CopyInStateFolder(real, stateFolder));
        RemoveAbandonedTemps(stateFolder, SaveTempPrefix(copies.back()));
    }
    for (const std::filesystem::path& copy : copies) {
        struct stat info {};
        // No copy is the usual case and gets no message; lstat does not follow a link put in its
        // place.
        if (::lstat(copy.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        std::string kept;
        std::optional<KeptCopy> parsed;
        if (!ReadRegular(copy, kept)) parsed = ParseCopy(kept);
        // A copy names the file it belongs to, so one carried along with its folder to another
        // place is not written into the file there.
        if (!parsed || parsed->file != real) {
            lines.push_back(copy.string() + ": not a copy of " + real.string() + ", left alone");
            continue;
        }
        const std::string_view before = std::string_view(kept).substr(parsed->oldOffset);
        std::string current;
        if (const std::error_code failure = ReadRegular(real, current)) {
            lines.push_back(real.string() + ": cannot restore it from " + copy.string() + ": " + failure.message());
            continue;
        }
        // The file may match neither: with 200 old and 180 new bytes, a write cut off before the
        // truncation can leave 200 bytes of mixed content, and then the old content goes back.
        if (current == before || (current.size() == parsed->newSize && Fnv1a(current) == parsed->newHash)) {
            DropCopy(copy);  // the write never began, or it finished and only the copy's removal was lost
            continue;
        }
        // Opened without O_TRUNC, so the file is not emptied before the old content is written;
        // the copy stays until Overwrite has synced.
        Descriptor fd(::open(real.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        const std::error_code failure = fd.Valid() ? Overwrite(fd.Get(), before) : LastError();
        if (failure) {
            lines.push_back(real.string() + ": cannot restore it from " + copy.string() + ": " + failure.message());
            continue;
        }
        DropCopy(copy);
        lines.push_back(real.string() + ": a save that did not finish was undone; the settings before it are back");
    }
    return lines;
}

std::vector<std::string> RestoreUnfinishedSaves(const InstallPaths& paths) {
    std::vector<std::string> lines = RestoreUnfinishedSave(paths.settingsFile, paths.stateFolder);
    if (!paths.userFolder.empty()) {
        // Both files may have copies in the same state folder; the file name and the hash in the
        // copy's name keep them apart.
        for (std::string& line : RestoreUnfinishedSave(paths.userFolder / ControlsFileName, paths.stateFolder))
            lines.push_back(std::move(line));
    }
    return lines;
}

void RestoreUnfinishedSaves(const InstallPaths& paths, std::ostream& report, std::string_view program) {
    for (const std::string& line : RestoreUnfinishedSaves(paths)) report << program << ": settings: " << line << "\n";
}

}  // namespace zarvo
