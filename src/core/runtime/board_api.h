// The names an ESP32 board offers its sketch: pin names, constants, functions and the Serial and display objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/oled_framebuffer.h"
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
  // The Arduino helpers: arithmetic, random numbers, the microsecond clock and String(x).
  Map,
  Constrain,
  Min,
  Max,
  Abs,
  Pow,
  Sqrt,
  Random,
  RandomSeed,
  Micros,
  StringOf,
};

// The id SketchEnvironment::callFunction receives for a board function.
constexpr int boardFunctionId(BoardFunction function) { return static_cast<int>(function); }

// What a board call's work grows with, beyond its fixed part.
enum class BoardCallWork {
  None,
  Text,     // the text form of its first argument: a pin label, or what it prints
  Line,     // the pixels of the line it walks
  Outline,  // the pixels of the rectangle's four lines
  Fill,     // the pixels of the rectangle it fills
  Circle,   // the pixels of the circle it walks
  Screen,   // every pixel
  Draft,    // the draft's text commands and their bytes, which it copies or frees
};

// What one call of a board function costs the step guard, in guard units (STEP_UNITS): units, plus
// its work at the rates below. Fixed numbers, so that the same sketch stops at the same statement on
// every machine; they follow the call's time in a release build (a unit is about one instruction's).
struct BoardCallCost {
  BoardFunction function;
  std::int64_t units;
  BoardCallWork work;
};

inline constexpr BoardCallCost BOARD_CALL_COSTS[] = {
    {BoardFunction::PinMode, 12, BoardCallWork::Text},
    {BoardFunction::DigitalWrite, 12, BoardCallWork::Text},
    {BoardFunction::DigitalRead, 12, BoardCallWork::Text},
    {BoardFunction::AnalogRead, 12, BoardCallWork::Text},
    {BoardFunction::AnalogWrite, 12, BoardCallWork::Text},
    {BoardFunction::PulseIn, 12, BoardCallWork::Text},
    {BoardFunction::Millis, 2, BoardCallWork::None},
    {BoardFunction::SerialBegin, 2, BoardCallWork::None},
    {BoardFunction::SerialPrint, 8, BoardCallWork::Text},
    {BoardFunction::SerialPrintln, 16, BoardCallWork::Text},
    {BoardFunction::DisplayBegin, 2, BoardCallWork::None},
    {BoardFunction::DisplayClear, 32, BoardCallWork::Draft},
    {BoardFunction::DisplayShow, 48, BoardCallWork::Draft},
    {BoardFunction::DisplaySetCursor, 4, BoardCallWork::None},
    {BoardFunction::DisplaySetTextSize, 2, BoardCallWork::None},
    {BoardFunction::DisplaySetTextColor, 2, BoardCallWork::None},
    {BoardFunction::DisplayPrint, 16, BoardCallWork::Text},
    {BoardFunction::DisplayPrintln, 16, BoardCallWork::Text},
    {BoardFunction::DisplayDrawPixel, 4, BoardCallWork::None},
    {BoardFunction::DisplayDrawLine, 8, BoardCallWork::Line},
    {BoardFunction::DisplayDrawRect, 16, BoardCallWork::Outline},
    {BoardFunction::DisplayFillRect, 8, BoardCallWork::Fill},
    {BoardFunction::DisplayDrawCircle, 8, BoardCallWork::Circle},
    {BoardFunction::DisplayFillScreen, 8, BoardCallWork::Screen},
    {BoardFunction::Map, 4, BoardCallWork::None},
    {BoardFunction::Constrain, 2, BoardCallWork::None},
    {BoardFunction::Min, 2, BoardCallWork::None},
    {BoardFunction::Max, 2, BoardCallWork::None},
    {BoardFunction::Abs, 2, BoardCallWork::None},
    {BoardFunction::Pow, 8, BoardCallWork::None},
    {BoardFunction::Sqrt, 4, BoardCallWork::None},
    {BoardFunction::Random, 4, BoardCallWork::None},
    {BoardFunction::RandomSeed, 2, BoardCallWork::None},
    {BoardFunction::Micros, 2, BoardCallWork::None},
    {BoardFunction::StringOf, 16, BoardCallWork::Text},
};

// The table lists every board function once, in the order of BoardFunction.
constexpr bool boardCallCostsInOrder() {
  for (size_t i = 0; i < std::size(BOARD_CALL_COSTS); ++i) {
    if (static_cast<size_t>(BOARD_CALL_COSTS[i].function) != i) return false;
  }
  return std::size(BOARD_CALL_COSTS) == static_cast<size_t>(BoardFunction::StringOf) + 1;
}
static_assert(boardCallCostsInOrder());

// The rates of the work: texts at TEXT_BYTES_PER_UNIT bytes a unit (a number's text form at
// NUMBER_TEXT_UNITS, for its formatting), walked pixels at a unit each, filled pixels at
// FILL_PIXELS_PER_UNIT a unit plus a unit a row, and a draft's text commands at
// DRAFT_COMMAND_UNITS each plus their bytes as texts.
inline constexpr std::int64_t NUMBER_TEXT_UNITS = 16;
inline constexpr std::int64_t FILL_PIXELS_PER_UNIT = 16;
inline constexpr std::int64_t DRAFT_COMMAND_UNITS = 3;

// The guard units of a call of function with the call's arguments, the board's draft being draft.
std::int64_t boardCallCost(BoardFunction function, const SketchCall& call, const OledFramebuffer& draft);

// The board's display: the draft the sketch draws on, the frame last published and the text cursor.
struct BoardDisplay {
  OledFramebuffer draft;
  OledFramebufferPtr committed;
  OledTextCursor cursor;

  BoardDisplay();
  // Runs a display function (DisplayBegin to DisplayFillScreen) with the call's arguments.
  SketchValue call(BoardFunction function, SketchCall& call);
};

// The text form of a call's argument: a text where it lies (a long one is not copied), anything else
// converted into scratch.
std::string_view textArgument(SketchCall& call, int index, std::string& scratch);

// Whether the function is one of the display's.
constexpr bool isDisplayFunction(BoardFunction function) {
  return function >= BoardFunction::DisplayBegin && function <= BoardFunction::DisplayFillScreen;
}

// Whether the function is one of the Arduino helpers (Map to StringOf).
constexpr bool isHelperFunction(BoardFunction function) {
  return function >= BoardFunction::Map && function <= BoardFunction::StringOf;
}

// The board's random numbers: a fixed sequence from a fixed seed, so that a run repeats;
// randomSeed(n) starts the sequence of n.
class BoardRandom {
 public:
  static constexpr std::uint32_t DEFAULT_SEED = 1;
  void seed(std::uint32_t seed) { state_ = seed; }
  // The next number of the sequence, uniform below bound (bound > 0).
  std::uint32_t below(std::uint32_t bound);

 private:
  std::uint64_t state_ = DEFAULT_SEED;
};

// Arduino's long: a 32-bit integer. A number becomes one as Arduino's conversion does (the
// fraction dropped toward zero, taken modulo 2^32); not-a-number and the infinities become 0.
std::int32_t arduinoLong(double value);
// Arduino's integer map, in long arithmetic: (x - inMin) * (outMax - outMin) / (inMax - inMin) + outMin,
// the division truncating; an empty input range (inMin == inMax) gives -1, as on the ESP32.
std::int32_t arduinoMap(double x, double inMin, double inMax, double outMin, double outMax);

// Runs a helper function (isHelperFunction) with the call's arguments; elapsedMs is the board's
// clock for micros().
SketchValue callHelperFunction(BoardFunction function, SketchCall& call, BoardRandom& random, double elapsedMs);

// D0..D13, A0..A7, VIN, GND, RST, AREF (each holding its own name), HIGH, LOW,
// the pin modes, the display colours and the display constants copied from OLED examples, the pin
// functions, millis, the Arduino helpers, Serial and display.
std::vector<SketchPredefined> boardPredefinedNames();

}  // namespace vw
