// The names an ESP32 board offers its sketch: pin names, constants, functions and the Serial and display objects.
#include "runtime/board_api.h"

#include <cmath>
#include <iterator>
#include <string>
#include <utility>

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

std::uint32_t BoardRandom::below(std::uint32_t bound) {
  // splitmix64: the same numbers on every machine.
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<std::uint32_t>(z % bound);
}

std::int32_t arduinoLong(double value) {
  if (!std::isfinite(value)) return 0;
  const double whole = std::trunc(value);
  const double wrapped = std::fmod(whole, 4294967296.0);
  const auto bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(wrapped));
  return static_cast<std::int32_t>(bits);
}

namespace {

// 32-bit two's-complement arithmetic, wrapping as the board's longs do.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v))); }

}  // namespace

std::int32_t arduinoMap(double x, double inMin, double inMax, double outMin, double outMax) {
  const std::int32_t run = wrap(std::int64_t{arduinoLong(inMax)} - arduinoLong(inMin));
  if (run == 0) return -1;
  const std::int32_t rise = wrap(std::int64_t{arduinoLong(outMax)} - arduinoLong(outMin));
  const std::int32_t delta = wrap(std::int64_t{arduinoLong(x)} - arduinoLong(inMin));
  const std::int32_t product = wrap(std::int64_t{delta} * rise);
  // INT32_MIN / -1 overflows a 32-bit division: worked in 64 bits and wrapped.
  const std::int32_t quotient = wrap(std::int64_t{product} / run);
  return wrap(std::int64_t{quotient} + arduinoLong(outMin));
}

SketchValue callHelperFunction(BoardFunction function, SketchCall& call, BoardRandom& random, double elapsedMs) {
  const auto n = [&](int i) { return call.number(i); };
  switch (function) {
    case BoardFunction::Map: return SketchValue::number(arduinoMap(n(0), n(1), n(2), n(3), n(4)));
    case BoardFunction::Constrain: {
      const double x = n(0), lo = n(1), hi = n(2);
      return SketchValue::number(x < lo ? lo : x > hi ? hi : x);
    }
    case BoardFunction::Min: return SketchValue::number(n(0) < n(1) ? n(0) : n(1));
    case BoardFunction::Max: return SketchValue::number(n(0) > n(1) ? n(0) : n(1));
    case BoardFunction::Abs: {
      const double x = n(0);
      return SketchValue::number(x > 0 ? x : -x);
    }
    case BoardFunction::Pow: return SketchValue::number(std::pow(n(0), n(1)));
    case BoardFunction::Sqrt: return SketchValue::number(std::sqrt(n(0)));
    case BoardFunction::Random: {
      // random(max) gives 0 .. max-1, random(min, max) min .. max-1; an empty range gives its start.
      const bool two = call.count() >= 2;
      const std::int64_t lo = two ? arduinoLong(n(0)) : 0;
      const std::int64_t hi = arduinoLong(n(two ? 1 : 0));
      if (hi <= lo) return SketchValue::number(two ? static_cast<double>(lo) : 0.0);
      return SketchValue::number(static_cast<double>(lo + random.below(static_cast<std::uint32_t>(hi - lo))));
    }
    case BoardFunction::RandomSeed: random.seed(static_cast<std::uint32_t>(arduinoLong(n(0)))); return SketchValue();
    case BoardFunction::Micros: return SketchValue::number(std::floor(elapsedMs * 1000));
    case BoardFunction::StringOf: {
      if (call.count() == 0) return call.makeText("");
      if (call.arg(0).isText()) return call.arg(0);
      return call.makeText(call.text(0));
    }
    default: return SketchValue();
  }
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
  // The display's other constants as OLED examples write them: the colours under their short and
  // their old names, and the supply choices display.begin takes (whose argument changes nothing here).
  names.push_back(SketchPredefined::constant("SSD1306_INVERSE", 2.0));
  names.push_back(SketchPredefined::constant("BLACK", 0.0));
  names.push_back(SketchPredefined::constant("WHITE", 1.0));
  names.push_back(SketchPredefined::constant("INVERSE", 2.0));
  names.push_back(SketchPredefined::constant("SSD1306_EXTERNALVCC", 1.0));
  names.push_back(SketchPredefined::constant("SSD1306_SWITCHCAPVCC", 2.0));
  names.push_back(SketchPredefined::function("pinMode", boardFunctionId(BoardFunction::PinMode)));
  names.push_back(SketchPredefined::function("digitalWrite", boardFunctionId(BoardFunction::DigitalWrite)));
  names.push_back(SketchPredefined::function("digitalRead", boardFunctionId(BoardFunction::DigitalRead)));
  names.push_back(SketchPredefined::function("analogRead", boardFunctionId(BoardFunction::AnalogRead)));
  names.push_back(SketchPredefined::function("analogWrite", boardFunctionId(BoardFunction::AnalogWrite)));
  names.push_back(SketchPredefined::function("pulseIn", boardFunctionId(BoardFunction::PulseIn)));
  names.push_back(SketchPredefined::function("millis", boardFunctionId(BoardFunction::Millis)));
  const std::pair<const char*, BoardFunction> helpers[] = {
      {"map", BoardFunction::Map},       {"constrain", BoardFunction::Constrain},   {"min", BoardFunction::Min},
      {"max", BoardFunction::Max},       {"abs", BoardFunction::Abs},               {"pow", BoardFunction::Pow},
      {"sqrt", BoardFunction::Sqrt},     {"random", BoardFunction::Random},         {"randomSeed", BoardFunction::RandomSeed},
      {"micros", BoardFunction::Micros}, {"String", BoardFunction::StringOf},
  };
  for (const auto& [name, function] : helpers) names.push_back(SketchPredefined::function(name, boardFunctionId(function)));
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
