// Hints for an open challenge: a ladder that teaches instead of handing over the circuit. Each time the
// learner asks for help on the same challenge the window sends the next step; the answer never lists
// the parts and wires of a finished circuit.
#pragma once

#include <string>
#include <string_view>

#include "assist/challenge_record.h"
#include "assist/circuit_study.h"
#include "assist/question_reading.h"

namespace vw {

// The steps of the ladder, in the order they are given; the last one repeats.
enum HintStep : int {
  HINT_NUDGE = 0,      // what the goal asks, and a question that points the way
  HINT_FAULTY_PART = 1,// which check fails, and on which part
  HINT_PRINCIPLE = 2,  // the rule behind it, with the circuit's own numbers
};
inline constexpr int HINT_LAST_STEP = HINT_PRINCIPLE;

// Whether the question asks for help with the task at hand ("hint", "I'm stuck", "just tell me the answer").
bool asksForHint(const QuestionMeaning& meaning);
bool asksForHint(std::string_view question);
// Whether it asks to be given the solution outright.
bool asksForAnswer(std::string_view question);

// The hint of the given step (below 0 reads as the first, past the last as the last) for the challenge on
// the studied circuit, checked with the challenge's own checks.
std::string challengeHint(const Challenge& challenge, int hintStep, const CircuitStudy& study,
                          std::string_view question = {});

}  // namespace vw
