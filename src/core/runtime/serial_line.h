// One serial line as a sketch builds it with Serial.print and ends it with Serial.println, bounded in bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vw {

// The most bytes of one serial line. A longer line keeps its start and ends
// with SERIAL_LINE_CUT_MARK, so that a tick's output and the kept history stay
// bounded however long the texts a sketch prints.
inline constexpr std::size_t SERIAL_LINE_MAX_BYTES = 4096;
inline constexpr std::string_view SERIAL_LINE_CUT_MARK = "\u2026";

// A line cut to SERIAL_LINE_MAX_BYTES (at a character boundary) and marked.
std::string boundedSerialLine(std::string line);

class SerialLineBuilder {
 public:
  // Serial.print: appends to the open line, up to the bound.
  void print(std::string_view text);
  // Serial.println: the open line, marked when it was cut; the next one starts empty.
  std::string finishLine();
  bool operator==(const SerialLineBuilder&) const = default;

 private:
  std::string line_;
  bool cut_ = false;
};

}  // namespace vw
