// The circuit run as the window runs it, with its boards' sketches, for a few simulated seconds:
// what the serial monitor shows, what the display shows, the RGB LEDs' colours and the pins'
// drives over time, and what stopped a sketch.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "assist/service_records.h"
#include "model/circuit.h"
#include "runtime/cosim_step.h"

namespace vw {

inline constexpr double OBSERVE_RUN_MS = 6000;
inline constexpr double OBSERVE_TICK_MS = 100;  // the window's "normal" speed
inline constexpr size_t OBSERVE_MAX_SERIAL_LINES = 200;
inline constexpr double OBSERVE_MAX_RUN_MS = 30000;  // the longest run a question's time asks for

struct DisplayShown {
  double atMs = 0;
  std::vector<std::string> lines;  // the frame's texts, top to bottom
};
struct ColourShown {
  double atMs = 0;
  RgbActivity levels;
};

struct SketchObservation {
  bool ran = false;  // a board with a sketch was run
  std::vector<std::string> serial;
  std::vector<double> serialAtMs;     // when each line came
  std::vector<DisplayShown> display;  // each new frame's texts, when they change
  std::vector<ColourShown> colours;   // the first RGB LED's levels, when they change
  std::optional<std::string> error;
  std::optional<int> errorLine;
  double ranMs = 0;
};

// Runs the circuit with each board's sketch (sketches name their boards by id; a board without one
// keeps the code it has).
SketchObservation observeSketches(const Circuit& circuit, const std::vector<BoardSketch>& sketches,
                                  double runMs = OBSERVE_RUN_MS);

// "red", "purple", "white", "off", or "a mix of 50 % red and 100 % blue".
std::string colourName(const RgbActivity& levels);

}  // namespace vw
