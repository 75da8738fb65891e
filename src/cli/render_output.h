// Writing an output file (render's picture, run's CSV): whole or not at all, and never replacing what is not a plain file.
#pragma once

#include <string>
#include <string_view>

#include "model/expected.h"

namespace vw::cli {

// Writes bytes to the file at path, checking every write, the flush to the disk and the close.
// - A regular file (or none yet) is replaced at once: the bytes go to a new file beside it, which
//   is renamed over it only when whole; on any failure that file is removed and path is as before.
// - A symbolic link is followed: its target is replaced so, and the link stays.
// - A FIFO or a character device (a pipe's reader, /dev/null) is written in place; it stays what it is.
// - Anything else (a folder, a block device, a socket) is refused.
// The error is "cannot write PATH: REASON".
Expected<void> writeOutputFile(const std::string& path, std::string_view bytes);

}  // namespace vw::cli
