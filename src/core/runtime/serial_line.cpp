// One serial line as a sketch builds it with Serial.print and ends it with Serial.println, bounded in bytes.
#include "runtime/serial_line.h"

#include <utility>

#include "runtime/utf8_text.h"

namespace vw {

std::string boundedSerialLine(std::string line) {
  if (line.size() <= SERIAL_LINE_MAX_BYTES) return line;
  line.resize(utf8PrefixLength(line, SERIAL_LINE_MAX_BYTES));
  line += SERIAL_LINE_CUT_MARK;
  return line;
}

void SerialLineBuilder::print(std::string_view text) {
  if (cut_) return;
  const std::size_t room = SERIAL_LINE_MAX_BYTES - line_.size();
  if (text.size() <= room) {
    line_ += text;
    return;
  }
  line_ += text.substr(0, utf8PrefixLength(text, room));
  cut_ = true;
}

std::string SerialLineBuilder::finishLine() {
  std::string line = std::move(line_);
  line_.clear();
  if (cut_) line += SERIAL_LINE_CUT_MARK;
  cut_ = false;
  return line;
}

}  // namespace vw
