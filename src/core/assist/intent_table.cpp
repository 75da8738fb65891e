// The intent rules as data.
#include "assist/intent_table.h"

#include <algorithm>

namespace vw {

namespace {

// Cues shared by several rules.
#define HOW_TO_WIRE "how do i wire", "how to wire", "how do i connect", "how to connect", "wire up", "hook up"
#define WHAT_IS_CUES "what does a", "what does an", "what does the", "what do", "what is a", "what is an", "what are", \
    "why do i need", "why do you need", "what is it for", "what is the point of", \
    "how does a", "how does an", "how does the", "explain", "tell me about", "what is the purpose", "what is the point", \
    "what does it do", "what is that"
#define SKETCH_CUES "sketch", "code", "program", "digitalwrite", "analogwrite", "pinmode", "digitalread", "analogread", \
    "serial", "delay", "millis", "setup", "println"
#define HOW_DO_I "how do i", "how can i", "how to", "how would i", "how should i"

}  // namespace

// Weights set which intent wins where several hold; cues found and optional slots filled add a little.
const std::vector<IntentRule> INTENT_RULES = {
    {Intent::Thanks, {"thanks", "thank", "cheers", "appreciate"}, {}, {"why", "what", "how", "which", "is it", "is this", "can"}, {},
     0, 0, 0, 130, 5},
    {Intent::WhatIf,
     {"what happens if", "what happens when", "what if", "what would happen", "what will happen", "if i", "when i",
      "what happens to", "should i", "if we", "if you", "suppose", "imagine", "when the", "if the", "can i", "could i"},
     {}, {HOW_DO_I}, {}, SLOT_CHANGE, 0, SLOT_TARGET, 105},
    {Intent::ValueChange,
     {"can i use", "could i use", "should i use", "what if", "what happens if", "what about", "if i use", "if i change",
      "if i put", "if i swap", "instead", "would", "will", "try", "how about", "and with", "with a"},
     {}, {}, {}, SLOT_OHMS, 0, SLOT_TARGET, 110},
    {Intent::BlinkRate, {"blink", "blinks", "blinking", "flash", "flashes", "flashing", "blink rate"},
     {"how fast", "how often", "how quickly", "how quick", "rate", "speed", "frequency", "how many times", "how long",
      "per second", "period", "is it", "is the", "is my", "does it", "does the", "does my", "how slow"},
     {HOW_DO_I, "make it", "make the", "make my"}, {}, 0, 0, 0, 91},
    // "How long is it on?": the on and off times of a blinking part.
    {Intent::BlinkRate, {"how long", "how many seconds", "how many ms", "how much time", "how many milliseconds", "so short",
                         "so long", "so quick"},
     {"on", "off", "stay", "stays", "lit", "flash", "flashes", "blink", "light", "red", "green", "yellow"},
     {HOW_DO_I, "make it", "make the", "make my", "colour", "color"}, {}, 0, 0, 0, 89},
    {Intent::Safety,
     {"safe", "safely", "safety", "dangerous", "danger", "ok", "okay", "alright", "fine", "overheat", "hot", "melt",
      "explode", "fry", "too much", "burn out", "burn", "damage", "kill", "blow up"},
     {}, {"how do i wire", "what does", "gets hot", "get hot", "heat up the", "is hot", "when hot", "too hot", "how hot",
          "how much power", "getting hot", "how much heat", "how warm", "what resistor", "which resistor"}, {}, 0, 0,
     SLOT_CHANGE, 90},
    {Intent::PartHowTo,
     {HOW_DO_I, "how do you", "show me how", "example code", "code to", "code for", "sketch to", "sketch for",
      "how does one"},
     {}, {"wire", "wiring", "connect", "hook", "fix", "repair", "without delay", "without using delay"}, {}, 0, 0, 0, 88},
    {Intent::Observe, {}, {}, {HOW_DO_I, "how do you", "how does", "how do", "what is a", "what does a", "baud"}, {}, SLOT_OBSERVED,
     SLOT_HOW_TO, 0, 115},
    {Intent::Observe,
     {"what does my code do", "what does this code do", "what does the code do", "what does my sketch do",
      "what does this sketch do", "what does the sketch do", "what does my program do", "what does the program do",
      "how fast does the number", "number go up", "how fast does it count", "how fast does the count"},
     {}, {}, {}, 0, 0, 0, 87},
    // Mistaken ideas learners often hold, told kindly with the circuit's own numbers.
    {Intent::Misconception,
     {"used up", "use up", "uses up", "using up", "consumed", "consumes", "eats", "current left", "less current after",
      "bigger battery", "stronger battery", "more volts", "higher voltage", "bigger voltage", "more voltage", "order of",
      "which order", "which comes first", "before or after", "goes first"},
     {"current", "led", "resistor", "battery", "brighter", "better", "matter", "matters", "part", "parts"},
     {HOW_DO_I}, {}, 0, SLOT_SWITCHING, 0, 120},
    {Intent::Arrangement, {"series", "parallel"}, {}, {HOW_DO_I, "what is a", "what does", "what is the difference"}, {}, 0,
     SLOT_HOW_TO, 0, 86},
    // A sketch that fails: what stops it comes first.
    {Intent::Observe,
     {"what line", "which line", "froze", "frozen", "freezes", "stuck", "infinite loop", "crash", "crashed", "hangs",
      "code not work", "code doesnt work", "sketch not work", "sketch doesnt work", "program not work", "code is wrong",
      "error in my code", "code error"},
     {}, {"how do i wire", "how to wire"}, {}, 0, 0, 0, 88},
    {Intent::Fix,
     {"fix", "repair", "fixed", "solve it", "what should i change", "what do i change", "what should i do", "what do i do",
      "make it work", "correct it", "is this right", "is it right", "is this correct", "is it correct", "did i do it right",
      "wired right", "wired correctly", "what did i do wrong", "what did i do", "make it safer", "make it safe"},
     {}, {}, {}, 0, 0, 0, 85},
    {Intent::ResistorAdvice,
     {"which", "need", "should", "choose", "pick", "size", "value", "recommend", "what resistor", "best", "right"},
     {"resistor", "how many ohms", "ohms do i need", "what resistance"}, {"power", "what does", "how does", "what is a"}, {}, 0,
     SLOT_AMPS_VOLTS, 0, 80},
    {Intent::Meter, {"voltmeter", "ammeter", "meter", "multimeter"},
     {"read", "reads", "reading", "show", "shows", "say", "says", "measure", "measures", "display", "value", "negative",
      "minus", "below zero"}, {}, {}, 0, 0,
     0, 75},
    {Intent::Why,
     {"why", "not working", "doesnt", "does not", "wont", "will not", "isnt", "is not", "dark", "not on", "off",
      "broke", "broken", "burnt", "burned", "dead", "nothing happens", "wrong", "not lighting", "not light", "no light",
      "cant", "problem", "stopped", "what happened", "what is wrong", "no sound", "makes no", "silent", "not beeping",
      "not spinning", "no noise", "not turning", "not buzzing"},
     {}, {"why do i need", "why do you need"}, {}, 0, SLOT_SKETCH, 0, 70},
    // "Are both LEDs on?": which parts work and why the others do not.
    {Intent::Why, {"on", "lit", "lighting", "light", "working", "running", "spinning", "work", "glowing"}, {}, {},
     {"is", "are", "does", "do", "can", "will", "would", "could"}, 0, SLOT_SKETCH | SLOT_AMPS_VOLTS, 0, 65},
    {Intent::Quantity, {}, {}, {}, {}, SLOT_POWER, SLOT_HOW_TO | SLOT_WHAT_IS, 0, 60},
    {Intent::Quantity, {}, {}, {}, {}, SLOT_RESISTANCE, SLOT_HOW_TO, 0, 55},
    {Intent::Pin, {}, {}, {}, {}, SLOT_PIN, SLOT_HOW_TO | SLOT_SKETCH, 0, 52},
    {Intent::Quantity, {}, {}, {}, {}, SLOT_BRIGHTNESS, SLOT_SKETCH | SLOT_HOW_TO, 0, 50},
    {Intent::Quantity, {"how much"}, {}, {"what is a", "what does a"}, {}, 0, SLOT_HOW_TO, 0, 45},
    {Intent::Quantity, {}, {}, {"what is a", "what does a"}, {}, SLOT_AMPS_VOLTS, SLOT_HOW_TO, 0, 45},
    {Intent::Meter, {"voltmeter", "ammeter", "meter", "multimeter"}, {}, {}, {}, 0, 0, 0, 40},
    {Intent::Sketch, {}, {}, {}, {}, SLOT_HOW_TO | SLOT_SKETCH, 0, 0, 36},
    {Intent::HowTo, {}, {}, {}, {}, SLOT_HOW_TO, SLOT_SKETCH, 0, 35},
    {Intent::Describe,
     {"my circuit", "this circuit", "the circuit", "what happens", "describe", "is it working", "does it work",
      "my project", "whats going on", "what is going on", "overview"},
     {}, {}, {}, 0, 0, 0, 30},
    {Intent::WhatIs, {}, {}, {}, {}, SLOT_WHAT_IS, 0, 0, 25},
    {Intent::Sketch, {}, {}, {}, {}, SLOT_SKETCH, 0, 0, 20},
    {Intent::Thanks, {"thanks", "thank", "cheers", "appreciate", "great", "awesome", "cool", "perfect"}, {}, {}, {}, 0, 0, 0,
     15},
    {Intent::Greeting,
     {"hi", "hello", "hey", "morning", "evening", "yo", "help", "hiya", "sup", "hola", "hallo", "bonjour", "salut", "ciao",
      "ola", "hoi", "buenas", "howdy", "greetings"},
     {}, {}, {}, 0, 0, 0, 10},
    // Help with the task at hand. Weighed below every other rule: an open challenge answers it with the
    // next hint, and elsewhere the other rules decide as before.
    {Intent::Hint,
     {"hint", "hints", "clue", "help", "stuck", "what do i do", "what now", "what next", "whats next", "next step",
      "what should i do", "answer", "solution", "give up", "no idea", "dont know", "dont get it", "confused", "lost", "tip",
      "just tell me", "tell me how", "do it for me", "how do i do this", "how do i solve", "how do i pass", "where do i start",
      "how do i start", "nudge"},
     {}, {}, {}, 0, 0, 0, 5},
};

unsigned filledSlots(const QuestionMeaning& m) {
  unsigned slots = 0;
  if (!m.targets.empty()) slots |= SLOT_TARGET;
  if (!m.quantities.empty()) slots |= SLOT_QUANTITY;
  if (m.asks(Quantity::Current) || m.asks(Quantity::Voltage)) slots |= SLOT_AMPS_VOLTS;
  if (!m.changes.empty()) slots |= SLOT_CHANGE;
  if (m.condition) slots |= SLOT_CONDITION;
  for (const auto& t : m.targets) {
    if (t.kind == TargetSlot::Kind::Pin) slots |= SLOT_PIN;
  }
  for (const auto& c : m.changes) {
    if (c.kind == ChangeKind::Value && c.value && c.type != "battery" && c.type != "ultrasonic") slots |= SLOT_OHMS;
    if (c.kind == ChangeKind::Open || c.kind == ChangeKind::Close || c.kind == ChangeKind::Remove || c.kind == ChangeKind::Bridge) {
      slots |= SLOT_SWITCHING;
    }
  }
  const Words& q = m.words;
  if (m.asks(Quantity::Power) || (has(q, "heat") && !m.hasChange(ChangeKind::Condition))) slots |= SLOT_POWER;
  if (m.asks(Quantity::Resistance)) slots |= SLOT_RESISTANCE;
  if (m.asks(Quantity::Brightness)) slots |= SLOT_BRIGHTNESS;
  if (m.asks(Quantity::Serial) || m.asks(Quantity::Display) || m.asks(Quantity::Colour) || m.asks(Quantity::Distance)) {
    slots |= SLOT_OBSERVED;
  }
  if (hasAny(q, {SKETCH_CUES})) slots |= SLOT_SKETCH;
  if (hasAny(q, {HOW_TO_WIRE, "how do i use", "how to use", "how can i use", "how do you use", "how do i make", "how to make"})) {
    slots |= SLOT_HOW_TO;
  }
  if (hasAny(q, {WHAT_IS_CUES})) slots |= SLOT_WHAT_IS;
  return slots;
}

std::optional<int> scoreRule(const IntentRule& rule, const QuestionMeaning& m, unsigned slots) {
  const Words& q = m.words;
  if (rule.maxWords && q.size() > rule.maxWords) return std::nullopt;
  if ((slots & rule.required) != rule.required || (slots & rule.forbidden) != 0) return std::nullopt;
  for (const auto veto : rule.vetoes) {
    if (has(q, veto)) return std::nullopt;
  }
  if (!rule.opening.empty() &&
      (q.empty() || std::none_of(rule.opening.begin(), rule.opening.end(), [&](std::string_view w) { return q.front() == w; }))) {
    return std::nullopt;
  }
  int hits = 0;
  for (const auto cue : rule.cues) hits += has(q, cue) ? 1 : 0;
  if (!rule.cues.empty() && hits == 0) return std::nullopt;
  if (!rule.also.empty() && std::none_of(rule.also.begin(), rule.also.end(), [&](std::string_view w) { return has(q, w); })) {
    return std::nullopt;
  }
  int score = rule.weight + std::min(hits, 3);
  for (unsigned bit = 1; bit != 0 && bit <= rule.optional; bit <<= 1) {
    if ((rule.optional & bit) && (slots & bit)) ++score;
  }
  return score;
}

}  // namespace vw
