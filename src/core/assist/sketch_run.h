// A sketch run on a stand-in board (no circuit behind it: pins read 0 V), bounded in time and work,
// with what it drove on each pin and when.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vw {

struct SketchRunLimits {
  double runMs = 3000;      // simulated time
  double tickMs = 100;      // the board is stepped this often...
  bool wakeOnTime = false;  // ...or, when true, exactly when a delay ends (tickMs while nothing waits)
  int maxResumes = 400;     // resumes of setup or loop
  long maxSteps = 600000;   // loop-body entries over the whole run
};

// A pin's drive: from atMs on, the sketch drives it at volts.
struct PinLevel {
  double atMs = 0;
  double volts = 0;
};

struct PinTrace {
  std::string pin;  // "D13"
  std::vector<PinLevel> levels;  // each change, oldest first (the first entry is the first drive)
};

struct SketchRun {
  std::optional<std::string> error;  // what stopped the sketch (its compile error, or a runtime error)
  int errorLine = 0;
  double stoppedAtMs = 0;            // when it stopped
  double ranMs = 0;                  // how far the run got
  bool cutShort = false;             // a limit other than the time ended it
  std::vector<PinTrace> pins;

  const PinTrace* trace(std::string_view pin) const;
};

SketchRun runSketch(std::string_view code, const SketchRunLimits& limits = {});

// How a pin blinks in a run: the lengths of its on (HIGH) and off (LOW) stretches.
struct Blinking {
  double onMs = 0, offMs = 0;
  size_t cycles = 0;  // whole on-off cycles seen
};
// Nothing when the pin does not switch on and off at least twice with a steady rhythm.
std::optional<Blinking> blinkingOf(const PinTrace& trace);

}  // namespace vw
