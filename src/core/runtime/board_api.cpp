// The names an ESP32 board offers its sketch: pin names, constants, functions and the Serial and display objects.
#include "runtime/board_api.h"

#include <string>

namespace vw {

std::vector<SketchPredefined> boardPredefinedNames() {
  std::vector<SketchPredefined> names;
  for (int i = 0; i <= 13; ++i) names.push_back(SketchPredefined::constant("D" + std::to_string(i), "D" + std::to_string(i)));
  for (int i = 0; i <= 7; ++i) names.push_back(SketchPredefined::constant("A" + std::to_string(i), "A" + std::to_string(i)));
  for (const char* pin : {"VIN", "GND", "RST", "AREF"}) names.push_back(SketchPredefined::constant(pin, std::string(pin)));
  names.push_back(SketchPredefined::constant("HIGH", 1.0));
  names.push_back(SketchPredefined::constant("LOW", 0.0));
  for (const char* mode : {"INPUT", "OUTPUT", "INPUT_PULLUP"}) {
    names.push_back(SketchPredefined::constant(mode, std::string(mode)));
  }
  names.push_back(SketchPredefined::constant("SSD1306_BLACK", 0.0));
  names.push_back(SketchPredefined::constant("SSD1306_WHITE", 1.0));
  names.push_back(SketchPredefined::function("pinMode", PIN_MODE));
  names.push_back(SketchPredefined::function("digitalWrite", DIGITAL_WRITE));
  names.push_back(SketchPredefined::function("digitalRead", DIGITAL_READ));
  names.push_back(SketchPredefined::function("analogRead", ANALOG_READ));
  names.push_back(SketchPredefined::function("analogWrite", ANALOG_WRITE));
  names.push_back(SketchPredefined::function("pulseIn", PULSE_IN));
  names.push_back(SketchPredefined::function("millis", MILLIS));
  names.push_back(SketchPredefined::object(
      "Serial", {{"begin", SERIAL_BEGIN}, {"print", SERIAL_PRINT}, {"println", SERIAL_PRINTLN}}));
  names.push_back(SketchPredefined::object(
      "display", {{"begin", DISPLAY_BEGIN},
                  {"clearDisplay", DISPLAY_CLEAR},
                  {"display", DISPLAY_DISPLAY},
                  {"setCursor", DISPLAY_SET_CURSOR},
                  {"setTextSize", DISPLAY_SET_TEXT_SIZE},
                  {"setTextColor", DISPLAY_SET_TEXT_COLOR},
                  {"print", DISPLAY_PRINT},
                  {"println", DISPLAY_PRINTLN},
                  {"drawPixel", DISPLAY_DRAW_PIXEL},
                  {"drawLine", DISPLAY_DRAW_LINE},
                  {"drawRect", DISPLAY_DRAW_RECT},
                  {"fillRect", DISPLAY_FILL_RECT},
                  {"drawCircle", DISPLAY_DRAW_CIRCLE},
                  {"fillScreen", DISPLAY_FILL_SCREEN}}));
  return names;
}

}  // namespace vw
