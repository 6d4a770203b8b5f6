// Creating the user's settings file without a moment in which it exists half written.
#include "first_save.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "profile_file.h"

namespace zarvo::config {
namespace {

bool MakeFolders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return false;
    }
  }
  return std::filesystem::is_directory(folder);
}

std::optional<std::string> ReadShipped(const std::filesystem::path& shipped) {
  std::ifstream in(shipped, std::ios::binary);
  if (!in) {
    std::error_code ec;
    // A copy without its default still saves the edited keys; an unreadable default is a failure.
    return std::filesystem::exists(shipped, ec) ? std::nullopt : std::optional<std::string>(std::string());
  }
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    return std::nullopt;
  }
  return content;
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

}  // namespace

FirstSaveResult CreateFromShippedDefault(const std::filesystem::path& shipped, const std::filesystem::path& file,
                                         std::span<const KeyEdit> edits) {
  std::error_code ec;
  if (std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found) {
    return FirstSaveResult::Exists;
  }
  std::optional<std::string> content = ReadShipped(shipped);
  if (!content) {
    return FirstSaveResult::Failed;
  }
  for (const KeyEdit& edit : edits) {
    std::optional<std::string> edited = WithProfileString(*content, edit.section, edit.key, edit.value);
    if (!edited) {
      return FirstSaveResult::Failed;
    }
    content = std::move(edited);
  }
  const std::filesystem::path folder = file.parent_path();
  if (folder.empty() || !MakeFolders(folder)) {
    return FirstSaveResult::Failed;
  }
  std::string temp = (folder / ("." + file.filename().string() + ".zarvo-tmp-XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mkostemp creates it 0600
  if (fd < 0) {
    return FirstSaveResult::Failed;
  }
  const bool written = WriteAll(fd, *content) && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(temp.c_str());
    return FirstSaveResult::Failed;
  }
  // Publishes the finished file under its name, or fails when one has appeared meanwhile: a rename that
  // refuses to replace, or a hard link where the file system has no such rename.
  int published = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE);
  int publishError = errno;
  if (published != 0) {
    if (publishError == EINVAL || publishError == ENOSYS || publishError == ENOTSUP) {
      published = ::link(temp.c_str(), file.c_str());
      publishError = errno;
    }
    ::unlink(temp.c_str());  // a linked file keeps its new name
  }
  if (published != 0) {
    return publishError == EEXIST ? FirstSaveResult::Exists : FirstSaveResult::Failed;
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return FirstSaveResult::Created;
}

}  // namespace zarvo::config
