// A learner's question read into meaning: what it asks (the intent), about which parts or pins (the
// targets), which quantity, under which changes and conditions. Reading needs no circuit; the parts
// named are matched to the circuit afterwards.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assist/question_words.h"

namespace vw {

enum class Intent {
  None,
  Thanks,
  Greeting,
  Safety,          // is it safe, will it burn out (on the circuit with the changes asked about)
  Fix,             // how do I fix it
  ResistorAdvice,  // which resistor does my LED need
  Why,             // why is it dark, is it on, what is wrong
  Meter,           // what does the meter read
  Quantity,        // a number: current, voltage, power, resistance, brightness
  WhatIf,          // what happens when a part changes
  ValueChange,     // can I use another value
  BlinkRate,       // how fast does it blink
  PartHowTo,       // how do I make a part do something in a sketch
  Pin,             // what is on a board pin
  WhatIs,          // what does a part do
  HowTo,           // how do I wire something
  Sketch,          // sketch language questions
  Describe,        // what does my circuit do
  Observe,         // what the running sketch shows: serial monitor, display, RGB colour, distance
  Arrangement,     // are these parts in series or in parallel
  Misconception,   // a question resting on a mistaken idea: current used up, order in a loop, bigger battery
  Hint,            // help with the task at hand: "hint", "I'm stuck", "just tell me the answer"
};
std::string_view intentName(Intent intent);

enum class Quantity {
  None, Current, Voltage, Power, Resistance, Brightness, Lit, Reading, PinReading, Serial, Display, Colour, Distance,
  Blink, Supply
};
std::string_view quantityName(Quantity quantity);

// A number the question gives with its unit ("1k", "4.7 kΩ", "100 ohms", "9V", "200 ms", "30 cm").
enum class Unit { None, Ohms, Volts, Amps, Milliseconds, Centimetres };
struct ValueSaid {
  double value = 0;  // in ohms, volts, amperes, milliseconds or centimetres
  Unit unit = Unit::None;
};
std::vector<ValueSaid> valuesIn(std::string_view text);

struct TargetSlot {
  enum class Kind { Part, Pin, Circuit } kind = Kind::Part;
  std::string type;                 // the catalogue type of a part ("led")
  std::string colour;               // "blue" in "the blue LED"
  std::optional<double> value;      // 330 in "the 330 ohm resistor"
  std::optional<size_t> ordinal;    // 1 in "the second LED"
  bool plural = false;              // "the LEDs", "both resistors"
  std::string pin;                  // "D13" for a board pin
  std::string said;                 // the words used
  size_t position = 0;              // where in the question's words it stands
};

enum class ChangeKind {
  Value,      // a part gets another value
  Supply,     // another battery
  Close,      // a switch closed or a button pressed
  Open,       // a switch opened or a button let go
  Remove,     // a part taken out
  Bridge,     // a wire across a part
  Add,        // another part added
  Swap,       // a part swapped for another kind
  Reverse,    // a part turned round
  Condition,  // a sensor's condition: dark, bright, torch, hot, cold, pressed, all the way, halfway
  Colour,     // an LED of another colour
  SketchDelay // the sketch's delay changed
};
struct ChangeSlot {
  ChangeKind kind;
  std::string type;       // the type the change is about, when named
  std::optional<double> value;
  // "dark", "room", "torch", "hot", "cold", "pressed", "max", "half", "min"; for a Value without a
  // number, "x2" or "x0.5" (doubled, halved)
  std::string condition;
  std::string colour;     // the new colour of a Colour change; for other changes, the colour of the part meant
  std::string place;      // "top" or "bottom": of several parts that fit, the one nearest the supply's + or -
  // For Add: "parallel" when the new part goes across the old one (in series otherwise); for Swap: the
  // type the part is swapped for.
  std::string with;
};

struct ConditionSlot {
  std::string pin;       // "D13" in "when D13 is HIGH"
  bool high = true;
  std::optional<double> afterMs;  // "after 5 seconds"
};

struct QuestionMeaning {
  Intent intent = Intent::None;
  int score = 0;
  // Every intent whose rule held, best first (the answer falls back along it).
  std::vector<Intent> ranked;
  std::string language;  // "" for English
  Words words;           // the normalised words
  std::string raw;       // the question in lower case
  std::vector<TargetSlot> targets;
  std::vector<Quantity> quantities;
  std::vector<ChangeSlot> changes;
  std::optional<ConditionSlot> condition;
  std::vector<double> namingValues;  // values that name a part ("the 1k one"), not a change

  bool asks(Quantity q) const;
  bool hasChange(ChangeKind kind) const;
};

// The most of a question that is read; the rest is ignored.
inline constexpr size_t QUESTION_MAX_BYTES = 4000;

QuestionMeaning classifyQuestion(std::string_view text);

}  // namespace vw
