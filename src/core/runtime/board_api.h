// The names an ESP32 board offers its sketch: pin names, constants, functions and the Serial and display objects.
#pragma once

#include <vector>

#include "runtime/sketch_environment.h"

namespace vw {

// Ids of the board's functions, as SketchEnvironment::callFunction receives them.
enum class BoardFunction : int {
  PinMode,
  DigitalWrite,
  DigitalRead,
  AnalogRead,
  AnalogWrite,
  PulseIn,
  Millis,
  SerialBegin,
  SerialPrint,
  SerialPrintln,
  DisplayBegin,
  DisplayClear,
  DisplayShow,
  DisplaySetCursor,
  DisplaySetTextSize,
  DisplaySetTextColor,
  DisplayPrint,
  DisplayPrintln,
  DisplayDrawPixel,
  DisplayDrawLine,
  DisplayDrawRect,
  DisplayFillRect,
  DisplayDrawCircle,
  DisplayFillScreen,
};

// The id SketchEnvironment::callFunction receives for a board function.
constexpr int boardFunctionId(BoardFunction function) { return static_cast<int>(function); }

// D0..D13, A0..A7, VIN, GND, RST, AREF (each holding its own name), HIGH, LOW,
// the pin modes, the display colours, the pin functions, millis, Serial and display.
std::vector<SketchPredefined> boardPredefinedNames();

}  // namespace vw
