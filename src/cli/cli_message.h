// One-line messages of voltwick-sim on stderr: prefixed, with raw bytes of the input escaped.
#pragma once

#include <iostream>
#include <string_view>

#include "model/message_text.h"

namespace vw::cli {

// Whether a message has been printed: a command's one line is its only one.
inline bool errorPrinted = false;

inline void printError(std::string_view message) {
  errorPrinted = true;
  std::cerr << "voltwick-sim: " << escapeForMessage(message) << "\n";
}

}  // namespace vw::cli
