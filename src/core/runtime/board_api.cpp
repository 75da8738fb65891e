// The names an ESP32 board offers its sketch: pin names, constants, functions and the Serial and display objects.
#include "runtime/board_api.h"

#include <string>

namespace vw {

// Builds the list of names that a sketch finds already defined on the board. Pins and pin modes
// become constants holding their own name as text, so D4 holds "D4", while the two logic levels
// and the two SSD1306 colours hold the numbers 1 and 0. Functions, and the members of Serial and
// display, carry no code here: each is paired with the integer that boardFunctionId makes from a
// BoardFunction value. The list is built anew on each call, with no state kept between calls.
std::vector<SketchPredefined> boardPredefinedNames() {
  std::vector<SketchPredefined> names;
  // Both bounds are inclusive: i runs from 0 to 13 and gives 14 names, and the next loop gives
  // eight, A0 to A7.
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
  names.push_back(SketchPredefined::function("pinMode", boardFunctionId(BoardFunction::PinMode)));
  names.push_back(SketchPredefined::function("digitalWrite", boardFunctionId(BoardFunction::DigitalWrite)));
  names.push_back(SketchPredefined::function("digitalRead", boardFunctionId(BoardFunction::DigitalRead)));
  names.push_back(SketchPredefined::function("analogRead", boardFunctionId(BoardFunction::AnalogRead)));
  names.push_back(SketchPredefined::function("analogWrite", boardFunctionId(BoardFunction::AnalogWrite)));
  names.push_back(SketchPredefined::function("pulseIn", boardFunctionId(BoardFunction::PulseIn)));
  names.push_back(SketchPredefined::function("millis", boardFunctionId(BoardFunction::Millis)));
  // print and println also exist on display, but under other ids, so the id alone tells serial
  // output from screen output.
  names.push_back(SketchPredefined::object(
      "Serial", {{"begin", boardFunctionId(BoardFunction::SerialBegin)}, {"print", boardFunctionId(BoardFunction::SerialPrint)}, {"println", boardFunctionId(BoardFunction::SerialPrintln)}}));
  // The sketch's names differ from the enumerators in places: clearDisplay is DisplayClear, and
  // the member display is DisplayShow.
  names.push_back(SketchPredefined::object(
      "display", {{"begin", boardFunctionId(BoardFunction::DisplayBegin)},
                  {"clearDisplay", boardFunctionId(BoardFunction::DisplayClear)},
                  {"display", boardFunctionId(BoardFunction::DisplayShow)},
                  {"setCursor", boardFunctionId(BoardFunction::DisplaySetCursor)},
                  {"setTextSize", boardFunctionId(BoardFunction::DisplaySetTextSize)},
                  {"setTextColor", boardFunctionId(BoardFunction::DisplaySetTextColor)},
                  {"print", boardFunctionId(BoardFunction::DisplayPrint)},
                  {"println", boardFunctionId(BoardFunction::DisplayPrintln)},
                  {"drawPixel", boardFunctionId(BoardFunction::DisplayDrawPixel)},
                  {"drawLine", boardFunctionId(BoardFunction::DisplayDrawLine)},
                  {"drawRect", boardFunctionId(BoardFunction::DisplayDrawRect)},
                  {"fillRect", boardFunctionId(BoardFunction::DisplayFillRect)},
                  {"drawCircle", boardFunctionId(BoardFunction::DisplayDrawCircle)},
                  {"fillScreen", boardFunctionId(BoardFunction::DisplayFillScreen)}}));
  return names;
}

}  // namespace vw
