// The names an ESP32 board offers its sketch: pin names, constants, functions and the Serial and display objects.
#include "runtime/board_api.h"

#include <cmath>
#include <iterator>
#include <string>

#include "runtime/sketch_machine.h"

namespace vw {

namespace {

// The units of a value's text form, without making it.
std::int64_t textFormUnits(const SketchValue& v) {
  switch (v.type()) {
    case SketchValueType::Text: return textUnits(v.asText()->size);
    case SketchValueType::Number: return NUMBER_TEXT_UNITS;
    case SketchValueType::Stub: return STUB_CALL_UNITS + textUnits(v.asStub()->label.size());
    default: return 1;
  }
}

// Lit unless the colour is the number 0: an omitted colour draws lit.
bool litColour(SketchCall& call, int index) {
  const SketchValue& v = call.arg(index);
  return !(v.isNumber() && v.asNumber() == 0);
}

}  // namespace

std::int64_t boardCallCost(BoardFunction function, const SketchCall& call, const OledFramebuffer& draft) {
  const auto index = static_cast<size_t>(function);
  if (index >= std::size(BOARD_CALL_COSTS)) return 0;
  const BoardCallCost& cost = BOARD_CALL_COSTS[index];
  const auto n = [&](int i) { return call.number(i); };
  std::int64_t work = 0;
  switch (cost.work) {
    case BoardCallWork::None: break;
    case BoardCallWork::Text: work = call.count() > 0 ? textFormUnits(call.arg(0)) : 0; break;
    case BoardCallWork::Line: work = oledLinePixels(n(0), n(1), n(2), n(3)); break;
    case BoardCallWork::Outline: work = oledRectPixels(n(0), n(1), n(2), n(3)); break;
    case BoardCallWork::Fill: {
      int rows = 0;
      const long long pixels = oledFillPixels(n(0), n(1), n(2), n(3), &rows);
      work = pixels / FILL_PIXELS_PER_UNIT + rows;
      break;
    }
    case BoardCallWork::Circle: work = oledCirclePixels(n(0), n(1), n(2)); break;
    case BoardCallWork::Screen: work = OLED_WIDTH * OLED_HEIGHT / FILL_PIXELS_PER_UNIT + OLED_HEIGHT; break;
    case BoardCallWork::Draft:
      work = static_cast<std::int64_t>(draft.textCommands.size()) * DRAFT_COMMAND_UNITS + textUnits(draft.textBytes);
      break;
  }
  return cost.units + work;
}

std::string_view textArgument(SketchCall& call, int index, std::string& scratch) {
  const SketchValue& value = call.arg(index);
  if (value.isText()) return value.textView();
  scratch = call.text(index);
  return scratch;
}

BoardDisplay::BoardDisplay() {
  static const OledFramebufferPtr BLANK = publishOledFramebuffer(createOledFramebuffer());
  committed = BLANK;
}

SketchValue BoardDisplay::call(BoardFunction function, SketchCall& call) {
  switch (function) {
    case BoardFunction::DisplayBegin: return SketchValue::boolean(true);
    case BoardFunction::DisplayClear:
      clearOledFramebuffer(draft);
      cursor = OledTextCursor{};
      break;
    case BoardFunction::DisplayShow: committed = publishOledFramebuffer(draft); break;
    case BoardFunction::DisplaySetCursor:
      cursor.x = call.number(0);
      cursor.y = call.number(1);
      break;
    case BoardFunction::DisplaySetTextSize: cursor.size = call.number(0); break;
    case BoardFunction::DisplaySetTextColor: cursor.on = litColour(call, 0); break;
    case BoardFunction::DisplayPrint:
    case BoardFunction::DisplayPrintln: {
      const OledTextEnd end = function == BoardFunction::DisplayPrint ? OledTextEnd::Print : OledTextEnd::Println;
      std::string scratch;
      const bool nothing = end == OledTextEnd::Println && call.arg(0).type() == SketchValueType::Unset;
      emitOledText(draft, cursor, nothing ? std::string_view() : textArgument(call, 0, scratch), end);
      break;
    }
    case BoardFunction::DisplayDrawPixel: setOledPixel(draft, call.number(0), call.number(1), litColour(call, 2)); break;
    case BoardFunction::DisplayDrawLine:
      drawOledLine(draft, call.number(0), call.number(1), call.number(2), call.number(3), litColour(call, 4));
      break;
    case BoardFunction::DisplayDrawRect:
      drawOledRect(draft, call.number(0), call.number(1), call.number(2), call.number(3), litColour(call, 4));
      break;
    case BoardFunction::DisplayFillRect:
      fillOledRect(draft, call.number(0), call.number(1), call.number(2), call.number(3), litColour(call, 4));
      break;
    case BoardFunction::DisplayDrawCircle:
      drawOledCircle(draft, call.number(0), call.number(1), call.number(2), litColour(call, 3));
      break;
    case BoardFunction::DisplayFillScreen: fillOledRect(draft, 0, 0, OLED_WIDTH, OLED_HEIGHT, litColour(call, 0)); break;
    default: break;
  }
  return SketchValue();
}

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
  names.push_back(SketchPredefined::function("pinMode", boardFunctionId(BoardFunction::PinMode)));
  names.push_back(SketchPredefined::function("digitalWrite", boardFunctionId(BoardFunction::DigitalWrite)));
  names.push_back(SketchPredefined::function("digitalRead", boardFunctionId(BoardFunction::DigitalRead)));
  names.push_back(SketchPredefined::function("analogRead", boardFunctionId(BoardFunction::AnalogRead)));
  names.push_back(SketchPredefined::function("analogWrite", boardFunctionId(BoardFunction::AnalogWrite)));
  names.push_back(SketchPredefined::function("pulseIn", boardFunctionId(BoardFunction::PulseIn)));
  names.push_back(SketchPredefined::function("millis", boardFunctionId(BoardFunction::Millis)));
  names.push_back(SketchPredefined::object(
      "Serial", {{"begin", boardFunctionId(BoardFunction::SerialBegin)}, {"print", boardFunctionId(BoardFunction::SerialPrint)}, {"println", boardFunctionId(BoardFunction::SerialPrintln)}}));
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
