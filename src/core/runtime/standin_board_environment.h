// A stand-in board environment: every predefined name of an ESP32 board, with a serial log and no circuit behind it.
#pragma once

#include <string>
#include <vector>

#include "runtime/board_api.h"
#include "runtime/serial_line.h"
#include "runtime/sketch_environment.h"

namespace vw {

// Offers the board's constants, pin names, functions and the Serial and
// display objects. Serial behaves as on a board (print collects, println
// writes a line), and so does the display (nobody sees it); pins read 0,
// writes do nothing, millis returns millisValue. Calls cost the step guard
// what they cost on a board. Used to check sketches without a circuit.
class StandInBoardEnvironment : public SketchEnvironment {
 public:
  std::vector<SketchPredefined> predefinedNames() const override;
  Expected<SketchValue> callFunction(int functionId, SketchCall& call) override;
  std::int64_t callCost(int functionId, const SketchCall& call) const override;
  void log(const std::string& line) override;

  std::vector<std::string> serialLog;
  double millisValue = 0;
  BoardDisplay display;

 private:
  SerialLineBuilder serialLine_;
  BoardRandom random_;
};

}  // namespace vw
