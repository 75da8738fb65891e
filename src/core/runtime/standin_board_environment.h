// A stand-in board environment: every predefined name of an ESP32 board, with a serial log and no circuit behind it.
#pragma once

#include <string>
#include <vector>

#include "runtime/serial_line.h"
#include "runtime/sketch_environment.h"

namespace vw {

// Offers the board's constants, pin names, functions and the Serial and
// display objects. Serial behaves as on a board (print collects, println
// writes a line); pins read 0, writes and drawing do nothing, millis returns
// millisValue. Used to check sketches without a circuit.
class StandInBoardEnvironment : public SketchEnvironment {
 public:
  std::vector<SketchPredefined> predefinedNames() const override;
  Expected<SketchValue> callFunction(int functionId, SketchCall& call) override;
  void log(const std::string& line) override;

  std::vector<std::string> serialLog;
  double millisValue = 0;

 private:
  SerialLineBuilder serialLine_;
};

}  // namespace vw
