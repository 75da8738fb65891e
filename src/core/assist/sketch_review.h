// The sketch review: the compile error explained, or what every check finds in the sketch and in its run
// on the stand-in board against the learner's wiring, each note at its line, with a verdict.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "assist/circuit_study.h"
#include "assist/review_checks.h"

namespace vw {

enum class ReviewVerdict {
  Empty,            // no code at all
  DoesNotCompile,   // the compile error, explained
  TooLong,          // compiled, too long to comb line by line
  Stopped,          // the board stopped the sketch while it ran
  Faults,           // notes to act on
  Clean,            // no check fired and the run shows the sketch doing something: praise
  Idle,             // no check fired, but the run shows nothing happening
};

struct SketchReview {
  ReviewVerdict verdict = ReviewVerdict::Empty;
  std::string compileError;  // DoesNotCompile: the explanation
  int compileLine = 0;
  std::vector<ReviewNote> notes;  // dangers first, then by line
  double ranMs = 0;               // how long the run lasted
  double stoppedAtMs = 0;         // Stopped: when
  std::vector<std::string> wiredPins;  // the pins the sketch uses that the circuit has wired
};

// Reviews the sketch. study, when given, is the circuit the board sits in: its wiring is judged too.
SketchReview reviewSketchRecord(std::string_view code, const CircuitStudy* study);
// The review in the learner's words.
std::string reviewText(const SketchReview& review);
std::string reviewSketch(std::string_view code, const CircuitStudy* study);

}  // namespace vw
