// A sketch run for its review: the stand-in board, with the learner's wiring behind its pins, stepped
// as the window steps it (waking exactly when a delay ends) for a few simulated seconds, bounded in
// work, with what the sketch did to each pin, what it printed and drew, and what stopped it.
#pragma once

#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/sketch_error.h"

namespace vw {

struct ReviewRunLimits {
  double runMs = 3000;   // simulated time
  double tickMs = 100;   // how often the board is stepped while nothing waits
  int maxResumes = 400;  // resumes of setup or loop
  long maxSteps = 31L * 200000;  // guard steps over the whole run (lastResumeSteps summed)
};

// What the board's wiring in the learner's circuit gives its pins.
struct ReviewWiring {
  bool known = false;           // a circuit with a board came with the sketch
  std::set<std::string> pins;   // the board's pin labels
  std::set<std::string> wired;  // those with something wired to them
  bool hasOled = false;
  // What the circuit holds each wired pin at while the sketch drives none (relative to the board's GND),
  // for the pins where the circuit's solve gives a voltage.
  std::map<std::string, double> volts;
};

// What the sketch did with one pin.
struct PinUse {
  std::string pin;  // "D13"
  std::optional<std::string> mode;  // its last pinMode
  bool pulledUp = false;            // set to INPUT_PULLUP at some time
  bool digitalReads = false, analogReads = false;
  size_t writes = 0;
  double lowestAnalogWrite = std::numeric_limits<double>::infinity();
  double highestAnalogWrite = -std::numeric_limits<double>::infinity();
  // Its digital level's changes: how many, how many undone within the same instant (no delay
  // between), and the longest stretch it kept a level between two changes.
  size_t changes = 0;
  size_t instantChanges = 0;
  double longestStretchMs = 0;
  // internal: the level and when it began
  std::optional<bool> level;
  double levelSinceMs = 0;
};

struct ReviewRun {
  std::optional<SketchError> compileError;
  // The names the compiled sketch knows: the board's predefined ones and the sketch's own, and the
  // undeclared names it uses (stubs). Object members as "Serial.println".
  std::set<std::string> knownNames;
  std::set<std::string> stubNames;
  std::map<std::string, double> numberConstants;  // the board's named numbers (HIGH = 1)
  std::optional<std::string> error;  // what stopped the sketch while it ran
  int errorLine = 0;
  bool stoppedInSetup = false;
  double stoppedAtMs = 0;
  double ranMs = 0;
  bool cutShort = false;  // a limit of work rather than time ended it
  bool setupFinished = false;
  size_t loopPasses = 0;
  size_t serialLines = 0;
  size_t framesShown = 0;  // display.display() calls
  size_t drawCalls = 0;    // display calls that draw into the frame
  std::vector<PinUse> pins;

  const PinUse* pin(std::string_view label) const;
  // Something a learner would see, or the sketch watching for it: a pin driven or read, a line printed or a frame shown.
  bool didSomething() const;
};

ReviewRun runForReview(std::string_view code, const ReviewWiring& wiring, const ReviewRunLimits& limits = {});

}  // namespace vw
