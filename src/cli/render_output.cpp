// Writing an output file (render's picture, run's CSV): whole or not at all, and never replacing what is not a plain file.
#include "render_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vw::cli {

namespace {

// A file descriptor closed on leaving, unless closed (and checked) before.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes it; 0, or the errno of the failed close.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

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

// Writes into what stands at path (a pipe or a device), leaving it what it is.
int writeInPlace(const std::filesystem::path& path, std::string_view bytes) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return errno;
  if (const int err = writeAll(fd.get(), bytes)) return err;
  return fd.close();
}

// Writes a new file beside path and renames it over path (a regular file, or nothing when !exists).
int replaceWhole(const std::filesystem::path& path, std::string_view bytes, bool exists, mode_t existingMode) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  Descriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return errno;
  const auto fail = [&](int err) {
    ::unlink(temp.c_str());
    return err;
  };
  // The mode a plain new file would get, or the one of the file replaced.
  mode_t mode = existingMode & 07777;
  if (!exists) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd.get(), mode) != 0) return fail(errno);
  if (const int err = writeAll(fd.get(), bytes)) return fail(err);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (const int err = fd.close()) return fail(err);
  // Where nothing stood, nothing that appeared meanwhile is replaced.
  if (!exists && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (!exists && errno != EINVAL && errno != ENOSYS) return fail(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
  return 0;
}

}  // namespace

Expected<void> writeOutputFile(const std::string& path, std::string_view bytes) {
  const auto failed = [&](const std::string& reason) -> Expected<void> {
    return Error{"cannot write " + path + ": " + reason};
  };
  // What stands at the end of any links.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return failed(std::strerror(errno));
    // Nothing yet, or a link to nothing: the file is made where the links end.
    const auto target = followLinks(path);
    if (!target) return failed(target.error());
    if (const int err = replaceWhole(*target, bytes, false, 0)) return failed(std::strerror(err));
    return {};
  }
  int err = 0;
  if (S_ISREG(st.st_mode)) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return failed(std::strerror(errno));
    const std::filesystem::path target(resolved);
    std::free(resolved);
    err = replaceWhole(target, bytes, true, st.st_mode);
  } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    err = writeInPlace(path, bytes);
  } else if (S_ISDIR(st.st_mode)) {
    return failed("it is a folder");
  } else {
    return failed("it is not a regular file, a pipe or a character device");
  }
  if (err) return failed(std::strerror(err));
  return {};
}

}  // namespace vw::cli
