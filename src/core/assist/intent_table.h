// The rules that turn a read question into an intent: each scores the question by its cues, and the
// best score wins. A rule holds only when no veto is found, every required slot is filled and none
// of its forbidden slots is.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "assist/question_reading.h"

namespace vw {

// Slots a rule may require or forbid.
enum SlotBit : unsigned {
  SLOT_TARGET = 1u << 0,     // a part, pin or the whole circuit
  SLOT_QUANTITY = 1u << 1,   // any quantity
  SLOT_CHANGE = 1u << 2,     // any change
  SLOT_PIN = 1u << 3,        // a board pin
  SLOT_OHMS = 1u << 4,       // a resistance with its unit
  SLOT_AMPS_VOLTS = 1u << 5, // current or voltage asked for
  SLOT_SKETCH = 1u << 6,     // words of the sketch language
  SLOT_HOW_TO = 1u << 7,     // "how do I wire", "how to use"
  SLOT_WHAT_IS = 1u << 8,    // "what does a", "explain"
  SLOT_CONDITION = 1u << 9,  // "when D13 is HIGH", "after 5 seconds"
  SLOT_SWITCHING = 1u << 10, // a switch or button opened or closed, a part removed or bridged
  SLOT_POWER = 1u << 11,     // power asked for
  SLOT_RESISTANCE = 1u << 12,// a resistance asked for (not a value that names a part)
  SLOT_BRIGHTNESS = 1u << 13,// brightness asked for
  SLOT_OBSERVED = 1u << 14,  // what a running sketch shows: serial, display, colour, distance
};

struct IntentRule {
  Intent intent;
  std::vector<std::string_view> cues;    // any of them: each found adds to the score
  std::vector<std::string_view> also;    // when given, one of them must be found too
  std::vector<std::string_view> vetoes;  // any of them rules the intent out
  std::vector<std::string_view> opening; // when given, the question must begin with one of them
  unsigned required = 0;
  unsigned forbidden = 0;
  unsigned optional = 0;   // slots that add to the score when filled
  int weight = 0;
  size_t maxWords = 0;     // 0: any length
};

extern const std::vector<IntentRule> INTENT_RULES;

// The slots a read question fills, as bits.
unsigned filledSlots(const QuestionMeaning& meaning);
// The rule's score for the question, or nothing when the rule does not hold.
std::optional<int> scoreRule(const IntentRule& rule, const QuestionMeaning& meaning, unsigned slots);

}  // namespace vw
