// A stand-in board environment: every predefined name of an ESP32 board, with a serial log and no circuit behind it.
#include "runtime/standin_board_environment.h"

namespace vw {
namespace {

enum Function : int {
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
  DISPLAY_NO_OP,  // the drawing members: nothing to draw on
};

constexpr const char* DISPLAY_DRAWING_MEMBERS[] = {"clearDisplay", "display",  "setCursor", "setTextSize",
                                                   "setTextColor", "print",    "println",   "drawPixel",
                                                   "drawLine",     "drawRect", "fillRect",  "drawCircle",
                                                   "fillScreen"};

}  // namespace

std::vector<SketchPredefined> StandInBoardEnvironment::predefinedNames() const {
  std::vector<SketchPredefined> names;
  for (int i = 0; i <= 13; ++i) names.push_back(SketchPredefined::constant("D" + std::to_string(i), "D" + std::to_string(i)));
  for (int i = 0; i <= 7; ++i) names.push_back(SketchPredefined::constant("A" + std::to_string(i), "A" + std::to_string(i)));
  for (const char* pin : {"VIN", "GND", "RST", "AREF"}) names.push_back(SketchPredefined::constant(pin, std::string(pin)));
  names.push_back(SketchPredefined::constant("HIGH", 1.0));
  names.push_back(SketchPredefined::constant("LOW", 0.0));
  names.push_back(SketchPredefined::constant("INPUT", std::string("INPUT")));
  names.push_back(SketchPredefined::constant("OUTPUT", std::string("OUTPUT")));
  names.push_back(SketchPredefined::constant("INPUT_PULLUP", std::string("INPUT_PULLUP")));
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
  std::vector<std::pair<std::string, int>> display = {{"begin", DISPLAY_BEGIN}};
  for (int i = 0; i < static_cast<int>(std::size(DISPLAY_DRAWING_MEMBERS)); ++i) {
    display.emplace_back(DISPLAY_DRAWING_MEMBERS[i], DISPLAY_NO_OP + i);
  }
  names.push_back(SketchPredefined::object("display", std::move(display)));
  return names;
}

Expected<SketchValue> StandInBoardEnvironment::callFunction(int functionId, SketchCall& call) {
  switch (functionId) {
    case PIN_MODE:
    case DIGITAL_WRITE:
    case ANALOG_WRITE:
      call.text(0);  // a pin becomes a label, which counts as a call of a stub
      return SketchValue();
    case DIGITAL_READ:
    case ANALOG_READ:
    case PULSE_IN:
      call.text(0);
      return SketchValue::number(0);
    case MILLIS: return SketchValue::number(millisValue);
    case SERIAL_BEGIN: return SketchValue();
    case SERIAL_PRINT: serialLineBuffer += call.text(0); return SketchValue();
    case SERIAL_PRINTLN: {
      std::string line = std::move(serialLineBuffer);
      serialLineBuffer.clear();
      if (call.arg(0).type() != SketchValueType::unset) line += call.text(0);
      log(line);
      return SketchValue();
    }
    case DISPLAY_BEGIN: return SketchValue::boolean(true);
    default: return SketchValue();
  }
}

void StandInBoardEnvironment::log(const std::string& line) { serialLog.push_back(line); }

}  // namespace vw
