// The names an ESP32 board offers its sketch: pin names, constants, functions and the Serial and display objects.
#pragma once

#include <vector>

#include "runtime/sketch_environment.h"

namespace vw {

// Ids of the board's functions, as SketchEnvironment::callFunction receives them.
enum BoardFunction : int {
  PIN_MODE,
  DIGITAL_WRITE,
  DIGITAL_READ,
  ANALOG_READ,
  ANALOG_WRITE,
  PULSE_IN,
  MILLIS,
  SERIAL_BEGIN,
  SERIAL_PRINT,
  SERIAL_PRINTLN,
  DISPLAY_BEGIN,
  DISPLAY_CLEAR,
  DISPLAY_DISPLAY,
  DISPLAY_SET_CURSOR,
  DISPLAY_SET_TEXT_SIZE,
  DISPLAY_SET_TEXT_COLOR,
  DISPLAY_PRINT,
  DISPLAY_PRINTLN,
  DISPLAY_DRAW_PIXEL,
  DISPLAY_DRAW_LINE,
  DISPLAY_DRAW_RECT,
  DISPLAY_FILL_RECT,
  DISPLAY_DRAW_CIRCLE,
  DISPLAY_FILL_SCREEN,
};

// D0..D13, A0..A7, VIN, GND, RST, AREF (each holding its own name), HIGH, LOW,
// the pin modes, the display colours, the pin functions, millis, Serial and display.
std::vector<SketchPredefined> boardPredefinedNames();

}  // namespace vw
