// Writing an output file (render's picture, run's CSV): whole or not at all, and never replacing what is not a plain file.
#include "output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace vw::cli {

namespace {

// Writes all of bytes; 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// The path a chain of symbolic links ends at (the path itself when it is no link); the end need not exist.
Expected<std::filesystem::path> followLinks(std::filesystem::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(path, ec);
    if (ec) return Error{ec.message()};
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return Error{std::strerror(ELOOP)};
}

// Bytes gathered before each write.
constexpr size_t CHUNK_BYTES = 64 * 1024;

}  // namespace

OutputFile::OutputFile(std::string path, int fd, std::string temp, std::string target, bool exists)
    : path_(std::move(path)), fd_(fd), temp_(std::move(temp)), target_(std::move(target)), exists_(exists) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      temp_(std::move(other.temp_)),
      target_(std::move(other.target_)),
      exists_(other.exists_),
      pending_(std::move(other.pending_)) {
  other.temp_.clear();
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

Expected<OutputFile> OutputFile::open(const std::string& path) {
  const auto refused = [&](const std::string& reason) -> Expected<OutputFile> {
    return Error{"cannot write " + path + ": " + reason};
  };
  // What stands at the end of any links.
  struct stat st {};
  std::filesystem::path target;
  bool exists = false;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return refused(std::strerror(errno));
    // Nothing yet, or a link to nothing: the file is made where the links end.
    auto end = followLinks(path);
    if (!end) return refused(end.error());
    target = *end;
  } else if (S_ISREG(st.st_mode)) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return refused(std::strerror(errno));
    target = resolved;
    std::free(resolved);
    exists = true;
  } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return refused(std::strerror(errno));
    return OutputFile(path, fd, "", "", true);
  } else if (S_ISDIR(st.st_mode)) {
    return refused("it is a folder");
  } else {
    return refused("it is not a regular file, a pipe or a character device");
  }
  // A new file beside the target, with the mode a plain new file would get or the one of the file replaced.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return refused(std::strerror(errno));
  OutputFile file(path, fd, temp, target.string(), exists);
  mode_t mode = st.st_mode & 07777;
  if (!exists) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) return refused(std::strerror(errno));
  return file;
}

Expected<void> OutputFile::failed(int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  pending_.clear();
  return Error{"cannot write " + path_ + ": " + std::strerror(err)};
}

Expected<void> OutputFile::flush() {
  if (fd_ < 0) return Error{"cannot write " + path_ + ": it was closed after an error"};
  if (const int err = writeAll(fd_, pending_)) return failed(err);
  pending_.clear();
  return {};
}

Expected<void> OutputFile::write(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() < CHUNK_BYTES) return {};
  return flush();
}

Expected<void> OutputFile::finish() {
  if (auto flushed = flush(); !flushed) return flushed;
  if (!temp_.empty() && ::fsync(fd_) != 0) return failed(errno);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return failed(errno);
  if (temp_.empty()) return {};
  // Where nothing stood, nothing that appeared meanwhile is replaced.
  bool renamed = false;
  if (!exists_) {
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
      renamed = true;
    } else if (errno != EINVAL && errno != ENOSYS) {
      return failed(errno);
    }
  }
  if (!renamed && ::rename(temp_.c_str(), target_.c_str()) != 0) return failed(errno);
  temp_.clear();
  return {};
}

Expected<void> writeOutputFile(const std::string& path, std::string_view bytes) {
  auto file = OutputFile::open(path);
  if (!file) return Error{file.error()};
  if (auto written = file->write(bytes); !written) return written;
  return file->finish();
}

}  // namespace vw::cli
