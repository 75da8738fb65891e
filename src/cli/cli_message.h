// One-line messages of voltwick-sim on stderr: prefixed, with raw bytes of the input escaped.
#pragma once

#include <iostream>
#include <string_view>

#include "model/message_text.h"

namespace vw::cli {

inline void printError(std::string_view message) {
  std::cerr << "voltwick-sim: " << escapeForMessage(message) << "\n";
}

}  // namespace vw::cli
