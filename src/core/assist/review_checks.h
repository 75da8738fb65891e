// The review's checks: each reads the one ReviewInput built for a sketch and returns its notes, each
// at a line of the sketch.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assist/review_input.h"

namespace vw {

struct ReviewNote {
  std::string check;  // the name of the check that found it
  int line = 0;       // 1-based; 0 when it belongs to no line
  std::string text;   // in the learner's words
  // A danger to the parts (a pin asked for more current than it can give): told before everything.
  bool danger = false;
};

using SketchCheckFunction = std::vector<ReviewNote> (*)(const ReviewInput&);

struct SketchCheck {
  std::string_view name;
  SketchCheckFunction check;
};

// Every check, in the order their notes are told when they share a line.
extern const std::span<const SketchCheck> SKETCH_CHECKS;

// The check of this name; nullptr when there is none.
const SketchCheck* findSketchCheck(std::string_view name);

// The run's error in the learner's words, with its line and what to do.
std::string runtimeErrorInWords(const ReviewRun& run);

}  // namespace vw
