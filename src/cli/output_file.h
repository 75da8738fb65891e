// Writing an output file (render's picture, run's CSV): whole or not at all, and never replacing what is not a plain file.
#pragma once

#include <string>
#include <string_view>

#include "model/expected.h"

namespace vw::cli {

// A file written as it is made, every write, the flush to the disk and the close checked:
// - a regular file (or none yet) is replaced at once: the bytes go to a new file beside it, which
//   finish() renames over it only when whole; on any failure, or when finish() is never reached,
//   that file is removed and path is as before;
// - a symbolic link is followed: its target is replaced so, and the link stays;
// - a FIFO or a character device (a pipe's reader, /dev/null) is written in place; it stays what it is;
// - anything else (a folder, a block device, a socket) is refused.
// Every error is "cannot write PATH: REASON"; after one, the file takes nothing more.
class OutputFile {
 public:
  static Expected<OutputFile> open(const std::string& path);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  ~OutputFile();

  // Adds bytes; they are written whenever enough have gathered.
  Expected<void> write(std::string_view bytes);
  // Writes what is left and puts a replaced file in place.
  Expected<void> finish();

 private:
  OutputFile(std::string path, int fd, std::string temp, std::string target, bool exists);
  Expected<void> failed(int err);
  Expected<void> flush();

  std::string path_;    // as given, for messages
  int fd_ = -1;
  std::string temp_;    // the new file beside the one replaced; empty when written in place
  std::string target_;  // the file it replaces
  bool exists_ = false; // whether target_ stood there when opened
  std::string pending_;
};

// The whole of bytes written to path as OutputFile writes it.
Expected<void> writeOutputFile(const std::string& path, std::string_view bytes);

}  // namespace vw::cli
