// Creating the user's settings file without a moment in which it exists half written.
#include "first_save.h"

#include "common/unfinished_save.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::config {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

std::error_code MakeFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return LastError();
        }
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return LastError();
    }
    return S_ISDIR(info.st_mode) ? std::error_code{} : std::error_code(ENOTDIR, std::generic_category());
}

// A copy without its default still saves the edited keys; a default that cannot be read is a failure.
// Only a regular file is read: a FIFO in its place would block the dialog.
std::error_code ReadShipped(const std::filesystem::path& shipped, std::string& content) {
    const int fd = ::open(shipped.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT ? std::error_code{} : LastError();
    }
    std::error_code failure;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        failure = LastError();
    } else if (!S_ISREG(info.st_mode)) {
        failure = std::error_code(S_ISDIR(info.st_mode) ? EISDIR : ENOTSUP, std::generic_category());
    }
    char chunk[8192];
    while (!failure) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            failure = LastError();
        } else if (got == 0) {
            break;
        } else {
            content.append(chunk, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return failure;
}

std::error_code WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return {};
}

// Publishes the finished temporary file under its name, or fails with EEXIST when one has appeared
// meanwhile: a rename that refuses to replace, or a hard link where the file system has no such rename.
std::error_code Publish(const std::string& temp, const std::filesystem::path& file) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    std::error_code failure = LastError();
    if (failure.value() == EINVAL || failure.value() == ENOSYS || failure.value() == ENOTSUP) {
        failure = ::link(temp.c_str(), file.c_str()) == 0 ? std::error_code{} : LastError();
    }
    ::unlink(temp.c_str());  // a linked file keeps its new name
    return failure;
}

}  // namespace

std::error_code CreateFromShippedDefault(const std::filesystem::path& shipped, const std::filesystem::path& file,
                                         std::span<const ProfileEntry> entries) {
    struct stat existing {};
    if (::lstat(file.c_str(), &existing) == 0) {
        return std::error_code(EEXIST, std::generic_category());
    }
    if (errno != ENOENT) {
        return LastError();
    }
    std::string content;
    if (const std::error_code failure = ReadShipped(shipped, content)) {
        return failure;
    }
    if (const std::error_code failure = ApplyProfileStrings(content, entries)) {
        return failure;
    }
    const std::filesystem::path folder = file.parent_path();
    if (folder.empty()) {
        return std::error_code(ENOENT, std::generic_category());
    }
    if (const std::error_code failure = MakeFolders(folder)) {
        return failure;
    }
    std::string temp;
    const int fd = MakeLockedTemp(folder, TempPrefix(file), temp);  // mkostemp creates it 0600
    if (fd < 0) {
        return LastError();
    }
    std::error_code failure = WriteAll(fd, content);
    if (!failure && (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0)) {
        failure = LastError();
    }
    if (failure) {
        ::close(fd);
        ::unlink(temp.c_str());
        return failure;
    }
    // Still locked while it gets its name, so a start-up never takes it for a killed save's.
    const std::error_code published = Publish(temp, file);
    ::close(fd);
    if (published) {
        return published;
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace zarvo::config
