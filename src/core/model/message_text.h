// Text from outside (a file, a path) made safe to show inside a one-line message.
#pragma once

#include <string>
#include <string_view>

namespace vw {

// The text with every control character and every byte that is not part of
// valid UTF-8 written as \xNN, so that a message stays one printable line.
std::string escapeForMessage(std::string_view text);

}  // namespace vw
