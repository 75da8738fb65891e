// A learner's question read into an intent with its slots.
#include "assist/question_reading.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "assist/intent_table.h"
#include "assist/part_words.h"

namespace vw {

namespace {

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::optional<size_t> ordinalWord(const std::string& word) {
  static constexpr std::string_view WORDS[] = {"first", "second", "third", "fourth", "fifth",
                                               "sixth", "seventh", "eighth", "ninth", "tenth"};
  for (size_t i = 0; i < std::size(WORDS); ++i) {
    if (word == WORDS[i]) return i;
  }
  if (word == "1st") return 0;
  if (word == "2nd") return 1;
  if (word == "3rd") return 2;
  if (word == "4th") return 3;
  return std::nullopt;
}

constexpr std::string_view COLOURS[] = {"red", "green", "blue", "yellow", "white", "infrared"};

bool isColour(const std::string& w) { return std::find(std::begin(COLOURS), std::end(COLOURS), w) != std::end(COLOURS); }

// Each part named, longest phrases first, with the colour, ordinal or value said just before it.
void readTargets(QuestionMeaning& m) {
  const Words& q = m.words;
  struct Phrase {
    std::string_view phrase, type;
    size_t length;
  };
  static const std::vector<Phrase> PHRASES = [] {
    std::vector<Phrase> out;
    for (const auto& row : PART_WORDS) {
      for (const auto w : row.words) {
        if (!w.empty()) out.push_back({w, row.type, phraseLength(w)});
      }
    }
    std::stable_sort(out.begin(), out.end(), [](const Phrase& a, const Phrase& b) { return a.length > b.length; });
    return out;
  }();
  std::vector<bool> used(q.size(), false);
  struct Found {
    size_t at;
    TargetSlot slot;
  };
  std::vector<Found> found;
  for (const auto& [phrase, type, length] : PHRASES) {
    for (size_t at = phraseAt(q, phrase); at != std::string::npos; at = phraseAt(q, phrase, at + 1)) {
      bool free = true;
      for (size_t k = 0; k < length; ++k) free = free && !used[at + k];
      if (!free) continue;
      for (size_t k = 0; k < length; ++k) used[at + k] = true;
      TargetSlot t;
      t.type = std::string(type);
      t.said = std::string(phrase);
      t.position = at;
      const std::string& last = q[at + length - 1];
      t.plural = last != phrase.substr(phrase.rfind(' ') == std::string_view::npos ? 0 : phrase.rfind(' ') + 1);
      for (size_t back = 1; back <= 3 && at >= back; ++back) {
        const std::string& w = q[at - back];
        if (const auto n = ordinalWord(w)) {
          t.ordinal = n;
          break;
        }
        if (isColour(w)) {
          t.colour = w;
          continue;
        }
        if (w == "both" || w == "all" || w == "two" || w == "three") t.plural = true;
        if (allDigits(w) || (w.size() > 1 && std::isdigit(static_cast<unsigned char>(w[0])))) {
          const auto values = valuesIn(w + (back > 1 && (q[at - back + 1] == "k" || q[at - back + 1] == "ohm" || q[at - back + 1] == "ohms") ? q[at - back + 1] : ""));
          if (!values.empty()) t.value = values.front().value;
          else t.value = std::atof(w.c_str());
          break;
        }
        if (w == "the" || w == "a" || w == "an" || w == "my" || w == "this" || w == "that") break;
      }
      // "El LED amarillo", "la LED rouge": the colour said after the kind.
      if (t.colour.empty() && !t.ordinal && at + length < q.size() && isColour(q[at + length])) t.colour = q[at + length];
      found.push_back({at, std::move(t)});
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.at < b.at; });
  for (auto& f : found) m.targets.push_back(std::move(f.slot));
  // Board pins: "D13", "A0", "pin 4", "GPIO 34".
  const auto addPin = [&](std::string label, std::string said) {
    for (auto& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& t : m.targets) {
      if (t.kind == TargetSlot::Kind::Pin && t.pin == label) return;
    }
    TargetSlot t;
    t.kind = TargetSlot::Kind::Pin;
    t.pin = label;
    t.said = said.size() <= 3 ? t.pin : said;
    m.targets.push_back(std::move(t));
  };
  for (size_t i = 0; i < q.size(); ++i) {
    const std::string& w = q[i];
    if (w.size() >= 2 && w.size() <= 3 && (w[0] == 'a' || w[0] == 'd') && allDigits(std::string_view(w).substr(1))) {
      addPin(w, w);
    } else if (w.size() > 4 && w.rfind("gpio", 0) == 0 && allDigits(std::string_view(w).substr(4))) {
      addPin("D" + w.substr(4), "GPIO " + w.substr(4));
    } else if ((w == "pin" || w == "gpio" || w == "io") && i + 1 < q.size()) {
      const std::string& n = q[i + 1];
      if (allDigits(n) && n.size() <= 3) addPin("D" + n, (w == "pin" ? "pin " : "GPIO ") + n);
    }
  }
  if (hasAny(q, {"whole circuit", "the circuit", "my circuit", "total resistance", "in total", "overall", "battery sees",
                 "equivalent resistance", "altogether", "the loop"})) {
    TargetSlot t;
    t.kind = TargetSlot::Kind::Circuit;
    t.said = "the circuit";
    m.targets.push_back(std::move(t));
  }
}

void readQuantities(QuestionMeaning& m) {
  const Words& q = m.words;
  const auto add = [&](Quantity x) {
    if (!m.asks(x)) m.quantities.push_back(x);
  };
  if (hasAny(q, {"current", "amps", "amp", "ampere", "amperes", "ma", "milliamps", "milliamp", "through", "flow", "flows",
                 "flowing", "draw", "draws", "microamps"})) {
    add(Quantity::Current);
  }
  if (hasAny(q, {"voltage", "volts", "volt", "potential", "across", "drop", "millivolts", "mv"})) add(Quantity::Voltage);
  if (hasAny(q, {"power", "watts", "watt", "dissipate", "dissipates", "dissipated", "milliwatts", "milliwatt", "mw",
                 "how hot"})) {
    add(Quantity::Power);
  }
  // "ohms" asks for a resistance unless it is the value that names a part ("the 150 ohm resistor").
  bool resistance = hasAny(q, {"resistance", "how many ohm", "how many ohms", "how many kilohms", "battery see", "battery sees",
                               "supply see", "supply sees"});
  for (size_t i = 0; i < q.size() && !resistance; ++i) {
    if (!sameWord(q[i], "ohm") && q[i] != "kilohms" && q[i] != "kilohm") continue;
    const bool afterNumber = i > 0 && std::isdigit(static_cast<unsigned char>(q[i - 1][0]));
    if (!afterNumber) resistance = true;
  }
  if (resistance) add(Quantity::Resistance);
  if (hasAny(q, {"bright", "brightness", "brighter", "dim", "dimmer", "glow", "glows", "glowing", "how lit"})) add(Quantity::Brightness);
  if (!q.empty() && (q.front() == "is" || q.front() == "are" || q.front() == "does" || q.front() == "do" || q.front() == "can" ||
                     q.front() == "will" || q.front() == "would" || q.front() == "could") &&
      hasAny(q, {"on", "lit", "light", "lighting", "working", "running", "spinning", "glowing", "buzzing", "sounding"})) {
    add(Quantity::Lit);
  }
  if (hasAny(q, {"voltmeter", "ammeter", "meter", "multimeter"})) add(Quantity::Reading);
  if (hasAny(q, {"serial monitor", "serial", "print", "prints", "printed", "printing", "println"})) add(Quantity::Serial);
  if ((hasAny(q, {"oled", "display", "screen"}) && hasAny(q, {"show", "shows", "say", "says", "display", "displays", "text", "showing", "on"})) ||
      hasAny(q, {"on the screen", "on the display", "on the oled"})) {
    add(Quantity::Display);
  }
  if (hasAny(q, {"colour", "color", "colours", "colors"}) ||
      (hasAny(q, {"rgb", "rgb led"}) && hasAny(q, {"red", "green", "blue", "purple", "white", "showing", "shows", "show"}))) {
    add(Quantity::Colour);
  }
  if (hasAny(q, {"distance", "how far", "cm", "centimetres", "centimeters", "centimetre", "centimeter", "far away"})) add(Quantity::Distance);
  if (hasAny(q, {"blink", "blinks", "blinking", "flash", "flashes", "flashing"}) &&
      hasAny(q, {"how fast", "how often", "rate", "speed", "frequency", "how long", "period", "how many times", "how quickly", "how slow"})) {
    add(Quantity::Blink);
  }
  if (hasAny(q, {"supply", "battery voltage"})) add(Quantity::Supply);
  for (const auto& t : m.targets) {
    if (t.kind == TargetSlot::Kind::Pin && hasAny(q, {"read", "reads", "reading", "digitalread", "analogread", "value", "see", "sees"})) {
      add(Quantity::PinReading);
      break;
    }
  }
}

std::string firstTargetType(const QuestionMeaning& m, bool (*fits)(std::string_view), size_t from = 0) {
  for (const auto& t : m.targets) {
    if (t.kind == TargetSlot::Kind::Part && t.position >= from && fits(t.type)) return t.type;
  }
  return from > 0 ? firstTargetType(m, fits, 0) : "";
}

// The colour said with the first part that fits from the position on ("the green LED").
std::string targetColour(const QuestionMeaning& m, bool (*fits)(std::string_view), size_t from) {
  for (const auto& t : m.targets) {
    if (t.kind == TargetSlot::Kind::Part && t.position >= from && fits(t.type)) return t.colour;
  }
  return "";
}

// Where the first of the phrases stands, or 0.
size_t firstAt(const Words& q, std::initializer_list<std::string_view> phrases) {
  size_t best = std::string::npos;
  for (const auto p : phrases) best = std::min(best, phraseAt(q, p));
  return best == std::string::npos ? 0 : best;
}

bool isSwitchable(std::string_view type) {
  const PartRole r = partRole(type);
  return r == PartRole::Switch || r == PartRole::Protection;
}
bool isAnyPart(std::string_view) { return true; }
bool isSensorOrKnob(std::string_view type) {
  const PartRole r = partRole(type);
  return r == PartRole::Sensor || r == PartRole::Control;
}

void readChanges(QuestionMeaning& m) {
  const Words& q = m.words;
  // "Is the switch open?", "are the buttons pressed": a state asked about, with no change in view.
  const bool stateOnly = !q.empty() && (q.front() == "is" || q.front() == "are" || q.front() == "was") &&
                         !hasAny(q, {"if", "when", "to", "once", "after", "while", "would", "should", "could", "safe", "danger",
                                     "dangerous", "can i", "can"});
  const auto add = [&](ChangeSlot c) { m.changes.push_back(std::move(c)); };
  if (hasAny(q, {"with a wire", "bypass", "short out", "short it", "jumper across", "wire across", "bridge", "put a wire"})) {
    add({ChangeKind::Bridge, firstTargetType(m, isAnyPart), {}, "", ""});
  } else if (hasAny(q, {"remove", "removed", "take out", "took out", "take away", "taken out", "without", "disconnect",
                        "disconnected", "unplug", "pull out", "delete", "leave out", "get rid of"}) ||
             (hasAny(q, {"take", "took", "pull", "leave", "left"}) && has(q, "out"))) {
    // "Take the resistor out and connect the LED straight to the battery" joins the gap.
    const bool joined = hasAny(q, {"straight", "directly", "wire instead", "wire in its place", "join the gap"});
    // The part named after the verb: "what does the ammeter read if I remove one resistor".
    const size_t verb = firstAt(q, {"remove", "removed", "take", "took", "without", "disconnect", "unplug", "pull", "delete", "leave", "get rid"});
    add({joined ? ChangeKind::Bridge : ChangeKind::Remove, firstTargetType(m, isAnyPart, verb), {}, "", targetColour(m, isAnyPart, verb)});
  } else if (stateOnly) {
    // "Is the switch open?" asks how it is, not what a change would do.
  } else if (hasAny(q, {"flip the switch", "flip it", "flick the switch", "flick it", "toggle it", "toggle the switch",
                        "click the switch", "click it"}) &&
             !hasAny(q, {"flip it on", "flip it off", "on", "off"})) {
    add({ChangeKind::Close, firstTargetType(m, isSwitchable), {}, "toggle", ""});
  } else if (hasAny(q, {"release", "released", "let go", "unpress", "open", "opened", "turn off the switch", "switch off",
                        "flip off", "not pressed", "blow", "blown", "blows", "trip", "tripped", "trips", "turn it off",
                        "switch it off", "flip it off", "turn off"}) ||
             (hasAny(q, {"flip", "turn", "switch", "put", "click"}) && !q.empty() && q.back() == "off" &&
              !firstTargetType(m, isSwitchable).empty())) {
    add({ChangeKind::Open, firstTargetType(m, isSwitchable), {}, "", ""});
  } else if (hasAny(q, {"press", "pressed", "push", "pushed", "hold", "held", "holding", "close", "closed", "turn on the switch",
                        "switch on", "flip on", "flick", "new fuse", "replace the fuse", "reset the breaker", "reset it",
                        "put a new", "turn it on", "switch it on", "flip it on", "turn on"}) ||
             (hasAny(q, {"flip", "turn", "switch", "put", "click"}) && !q.empty() && q.back() == "on" &&
              !firstTargetType(m, isSwitchable).empty())) {
    const std::string sensor = firstTargetType(m, isSensorOrKnob);
    if (sensor.empty()) {
      const std::string switchable = firstTargetType(m, isSwitchable);
      add({ChangeKind::Close, switchable, {}, "", ""});
      // "When pressed" with no switch named may be a force sensor's condition; the one that fits is kept.
      if (switchable.empty() && hasAny(q, {"pressed", "press", "push", "pushed"})) add({ChangeKind::Condition, "", {}, "pressed", ""});
    }
  }
  const bool turnedRound = hasAny(q, {"turn", "turned", "flip", "flipped", "put", "swap"}) && hasAny(q, {"around", "round"}) &&
                           !hasAny(q, {"knob", "pot", "potentiometer", "dial"});
  if (turnedRound || hasAny(q, {"reverse", "reversed", "backwards", "the other way", "wrong way", "flip the led",
                                "upside down", "swap its legs", "swap the legs"})) {
    add({ChangeKind::Reverse, firstTargetType(m, isAnyPart), {}, "", ""});
  }
  // Values said with their units: a resistance for a part, a voltage for the supply.
  for (const auto& v : valuesIn(m.raw)) {
    bool describes = false;
    for (const auto& t : m.targets) {
      describes = describes || (t.value && std::abs(*t.value - v.value) < 1e-9 &&
                                !hasAny(q, {"instead", "use", "change", "swap", "replace", "put", "try", "with a", "if", "what about",
                                            "how about", "with", "make", "goes to", "drops to", "turn"}));
    }
    // "The 2.2k one", "the 680 resistor" names a part by its value.
    for (size_t at = m.raw.find("the "); at != std::string::npos && !describes; at = m.raw.find("the ", at + 1)) {
      size_t i = at + 4;
      while (i < m.raw.size() && m.raw[i] == ' ') ++i;
      const size_t start = i;
      while (i < m.raw.size() && (std::isdigit(static_cast<unsigned char>(m.raw[i])) || m.raw[i] == '.')) ++i;
      if (i == start) continue;
      size_t end = i;
      while (end < m.raw.size() && m.raw[end] != ' ') ++end;  // the unit written on, if any ("1k", "220ohm")
      size_t next = end;
      while (next < m.raw.size() && m.raw[next] == ' ') ++next;
      std::string said = m.raw.substr(start, end - start);
      // A unit written apart: "the 220 ohm one".
      for (const std::string_view unit : {"ohms ", "ohm ", "k ", "\xCE\xA9 "}) {
        if (m.raw.compare(next, unit.size(), unit) == 0) {
          said += " " + std::string(unit.substr(0, unit.size() - 1));
          next += unit.size();
          break;
        }
      }
      // "The 680 resistor", "the 1k for a 100 ohm one", "the 9 V battery": a value said after "the" is the
      // part's own; a new value comes after "to", "was", "for a" or "with a".
      (void)next;
      auto values = valuesIn(said);
      if (values.empty()) values = valuesIn(said + " ohm");
      if (!values.empty() && std::abs(values[0].value - v.value) < 1e-6 * std::max(1.0, v.value)) describes = true;
    }
    if (describes) {
      m.namingValues.push_back(v.value);
      continue;
    }
    if (v.unit == Unit::Ohms) {
      std::string type = firstTargetType(m, [](std::string_view t) { return partRole(t) == PartRole::Resistor || partRole(t) == PartRole::Control || partRole(t) == PartRole::Sensor; });
      add({ChangeKind::Value, type, v.value, "", ""});
    } else if (v.unit == Unit::Volts && !hasAny(q, {"5v pin", "3v3 pin", "the 5v", "the 3v3"})) {
      add({ChangeKind::Supply, "battery", v.value, "", ""});
    } else if (v.unit == Unit::Centimetres && hasAny(q, {"move", "moved", "put", "if", "at", "to", "was", "were"})) {
      add({ChangeKind::Value, "ultrasonic", v.value, "", ""});
    } else if (v.unit == Unit::Milliseconds && has(q, "delay")) {
      add({ChangeKind::SketchDelay, "", v.value, "", ""});
    }
  }
  // Batteries by their cells: "one AA battery" is 1.5 V, "two AA" 3 V.
  if (std::none_of(m.changes.begin(), m.changes.end(), [](const ChangeSlot& c) { return c.kind == ChangeKind::Supply; })) {
    for (size_t i = 0; i < q.size(); ++i) {
      if (q[i] != "aa" && q[i] != "aaa") continue;
      static constexpr std::pair<std::string_view, double> COUNTS[] = {{"one", 1}, {"a", 1}, {"an", 1}, {"single", 1}, {"two", 2},
                                                                       {"three", 3}, {"four", 4}, {"2", 2}, {"3", 3}, {"4", 4}, {"1", 1}};
      double cells = 1;
      for (const auto& [word, count] : COUNTS) {
        if (i > 0 && q[i - 1] == word) cells = count;
      }
      add({ChangeKind::Supply, "battery", cells * 1.5, "", ""});
      break;
    }
  }
  // "Take out the 330 resistor", "swap the 330 for ...": a bare number after "the" names the part.
  for (size_t i = 1; i < q.size(); ++i) {
    if (q[i - 1] == "the" && allDigits(q[i]) && !q[i].empty()) m.namingValues.push_back(std::atof(q[i].c_str()));
  }
  // A bare number for a resistance part being changed: "change the resistor to 330", "what if 1000".
  const bool valueGiven = std::any_of(m.changes.begin(), m.changes.end(), [](const ChangeSlot& c) {
    return c.kind == ChangeKind::Value || c.kind == ChangeKind::Supply || c.kind == ChangeKind::SketchDelay;
  });
  const std::string resistive = firstTargetType(m, [](std::string_view t) {
    const PartRole r = partRole(t);
    return r == PartRole::Resistor || r == PartRole::Control || r == PartRole::Sensor;
  });
  if (!valueGiven && !has(q, "delay") && !has(q, "pin") &&
      hasAny(q, {"if", "change", "use", "make", "turn", "set", "what about", "how about", "try", "with", "would"})) {
    for (size_t i = 0; i < q.size(); ++i) {
      const std::string& w = q[i];
      if (!allDigits(w) || (i > 0 && (q[i - 1] == "pin" || q[i - 1] == "gpio"))) continue;
      const double n = std::atof(w.c_str());
      if (std::any_of(m.namingValues.begin(), m.namingValues.end(), [&](double v) { return std::abs(v - n) < 1e-9; })) continue;
      if (n >= 1 && (!resistive.empty() || m.targets.empty())) {
        add({ChangeKind::Value, resistive, n, "", ""});
        break;
      }
    }
  }
  if (!valueGiven && !resistive.empty() && hasAny(q, {"double", "twice", "halve", "half the"}) &&
      hasAny(q, {"if", "make", "change", "would", "could", "use"}) && !has(q, "why")) {
    ChangeSlot c{ChangeKind::Value, resistive, std::nullopt, hasAny(q, {"double", "twice"}) ? "x2" : "x0.5", ""};
    add(c);
  }
  if (has(q, "delay") && std::none_of(m.changes.begin(), m.changes.end(), [](const ChangeSlot& c) { return c.kind == ChangeKind::SketchDelay; })) {
    // The number after "to" when one delay is changed into another ("delay(2000) to delay(1000)"), else the last one.
    const size_t at = phraseAt(q, "delay");
    std::optional<double> ms;
    bool afterTo = false;
    for (size_t i = at + 1; i < q.size(); ++i) {
      if (q[i] == "to") afterTo = true;
      if (!allDigits(q[i])) continue;
      if (!ms || afterTo) ms = std::atof(q[i].c_str());
      if (afterTo) break;
    }
    if (ms) add({ChangeKind::SketchDelay, "", *ms, "", ""});
  }
  // A sensor's condition.
  struct ConditionWords {
    std::string_view condition;
    std::vector<std::string_view> words;
  };
  static const std::vector<ConditionWords> CONDITIONS = {
      {"dark", {"dark", "darkness", "cover", "covered", "cover it", "night", "no light", "shade", "shadow", "lights off"}},
      {"torch", {"torch", "flashlight", "sunlight", "bright light", "sun", "phone light", "shine a light"}},
      {"room", {"room light", "normal light", "daylight"}},
      {"hot", {"hot", "heat", "heated", "warm", "warmer", "hotter", "heat up", "heats up"}},
      {"cold", {"cold", "colder", "freeze", "frozen", "ice", "cool", "cooler", "fridge"}},
      {"pressed", {"squeeze", "squeezed", "press hard", "pressed hard", "bend", "bent", "push hard", "sit on"}},
      {"max", {"all the way", "max", "maximum", "fully", "full"}},
      {"half", {"halfway", "half way", "half", "middle"}},
      {"min", {"minimum", "min", "all the way down", "zero"}},
  };
  for (const auto& c : CONDITIONS) {
    bool found = false;
    for (const auto w : c.words) found = found || has(q, w);
    if (!found) continue;
    std::string type = firstTargetType(m, isSensorOrKnob);
    const bool strong = c.condition == "dark" || c.condition == "torch" || c.condition == "hot" || c.condition == "cold";
    if (type.empty() && !strong) continue;
    // "Why is my LED dark" says how a part is, not a condition given to a sensor.
    if (c.condition == "dark" && type.empty() && !hasAny(q, {"cover", "covered", "night", "in the dark", "dark room", "shade", "if", "when"})) continue;
    if ((c.condition == "hot" || c.condition == "cold") && type.empty() && !hasAny(q, {"if", "when", "gets", "heat"})) continue;
    add({ChangeKind::Condition, type, {}, std::string(c.condition), ""});
    break;
  }
  // Another colour of LED: "what if I use a blue LED".
  for (size_t i = 0; i < q.size(); ++i) {
    if (i + 1 == q.size() && isColour(q[i]) && i > 0 && (q[i - 1] == "a" || q[i - 1] == "an") && hasAny(q, {"if", "was", "were", "use"})) {
      add({ChangeKind::Colour, "led", {}, "", q[i]});
      break;
    }
    if (i + 1 < q.size() && isColour(q[i]) && (sameWord(q[i + 1], "led") || q[i + 1] == "one") && i > 0 && (q[i - 1] == "a" || q[i - 1] == "an") &&
        hasAny(q, {"if", "use", "instead", "swap", "replace", "change", "with", "would", "could"})) {
      add({ChangeKind::Colour, "led", {}, "", q[i]});
      break;
    }
  }
  // "Add another LED", "put a 470 ohm resistor in series with the LED".
  const bool putIn = hasAny(q, {"put a", "put an", "insert", "insert a", "wire a", "wire an", "connect a", "connect an", "place a"}) &&
                     hasAny(q, {"in series", "in parallel", "across", "between"}) && !m.hasChange(ChangeKind::Bridge);
  // "Could I put a third LED on", "add one more LED": a further part of a kind the circuit has.
  const bool further = hasAny(q, {"add", "adding", "another", "an extra", "a second", "one more", "a third", "a fourth", "a fifth",
                                  "extra"}) &&
                       !hasAny(q, {"how do i add", "how to add", "how can i add"});
  if ((putIn || further) &&
      (hasAny(q, {"if", "would", "could", "can i", "should", "what happens", "will", "when", "with", "after", "once", "is it ok"}) ||
       (!q.empty() && (q.front() == "add" || q.front() == "adding")))) {
    const size_t from = firstAt(q, {"add", "adding", "another", "an extra", "a second", "one more", "a third", "a fourth", "a fifth",
                                    "extra", "put a", "put an", "insert", "wire a", "wire an", "connect a", "connect an", "place a"});
    ChangeSlot c{ChangeKind::Add, firstTargetType(m, isAnyPart, from), {}, "", ""};
    if (hasAny(q, {"parallel", "across it", "next to it", "beside it", "alongside"})) c.with = "parallel";
    add(c);
  }
  if (hasAny(q, {"swap", "replace", "instead of", "swapped", "replaced"})) {
    // "Swap the LED for a buzzer", "replace the resistor with a bulb", "a motor instead of the LED":
    // the part named first is swapped for the kind named after it (the other way round after "instead of").
    const size_t from = firstAt(q, {"swap", "replace", "swapped", "replaced", "instead of"});
    std::vector<const TargetSlot*> named;
    for (const auto& t : m.targets) {
      if (t.kind == TargetSlot::Kind::Part && (t.position >= from || has(q, "instead of"))) named.push_back(&t);
    }
    ChangeSlot c{ChangeKind::Swap, named.empty() ? firstTargetType(m, isAnyPart) : named.front()->type, {}, "", ""};
    if (named.size() >= 2 && named[0]->type != named[1]->type) {
      const bool instead = has(q, "instead of") && !hasAny(q, {"swap", "replace", "swapped", "replaced"});
      c.type = instead ? named[1]->type : named[0]->type;
      c.with = instead ? named[0]->type : named[1]->type;
    }
    add(c);
  }
}

// "The top resistor", "the bottom one".
void readPlace(QuestionMeaning& m) {
  const Words& q = m.words;
  const bool top = hasAny(q, {"top", "upper"}), bottom = hasAny(q, {"bottom", "lower one", "lower resistor"});
  std::string place = top ? "top" : bottom ? "bottom" : "";
  // Both named ("the top one if the bottom one was 1k"): the change has the one said first after the
  // word that opens it, and the question's own part the other.
  if (top && bottom) {
    const size_t from = firstAt(q, {"if", "when", "once", "while", "with", "after"});
    for (size_t i = from; i < q.size(); ++i) {
      if (q[i] == "top" || q[i] == "upper") { place = "top"; break; }
      if (q[i] == "bottom" || q[i] == "lower") { place = "bottom"; break; }
    }
  }
  for (auto& c : m.changes) c.place = place;
}

void readCondition(QuestionMeaning& m) {
  const Words& q = m.words;
  for (size_t i = 0; i + 2 < q.size(); ++i) {
    if (q[i] != "when" && q[i] != "while" && q[i] != "if") continue;
    for (size_t j = i + 1; j < q.size() && j <= i + 4; ++j) {
      if (q[j] == "high" || q[j] == "low") {
        for (const auto& t : m.targets) {
          if (t.kind == TargetSlot::Kind::Pin) {
            m.condition = ConditionSlot{t.pin, q[j] == "high", std::nullopt};
            return;
          }
        }
      }
    }
  }
  const size_t after = phraseAt(q, "after");
  if (after != std::string::npos && after + 2 < q.size() + 1) {
    for (const auto& v : valuesIn(m.raw.substr(m.raw.find("after")))) {
      if (v.unit == Unit::Milliseconds) {
        m.condition = ConditionSlot{"", true, v.value};
        return;
      }
    }
  }
}

}  // namespace

std::vector<ValueSaid> valuesIn(std::string_view raw) {
  std::vector<ValueSaid> out;
  const auto at = [&](size_t i) { return i < raw.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(raw[i]))) : '\0'; };
  const auto alpha = [&](size_t i) { return i < raw.size() && std::isalpha(static_cast<unsigned char>(raw[i])); };
  const auto starts = [&](size_t i, std::string_view w) {
    if (i + w.size() > raw.size()) return false;
    for (size_t k = 0; k < w.size(); ++k) {
      if (std::tolower(static_cast<unsigned char>(raw[i + k])) != static_cast<unsigned char>(w[k])) return false;
    }
    return true;
  };
  for (size_t i = 0; i < raw.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(raw[i]))) continue;
    if (i > 0 && (std::isalnum(static_cast<unsigned char>(raw[i - 1])) || raw[i - 1] == '.')) {
      // Inside a word such as "d13" or "esp32".
      while (i < raw.size() && std::isalnum(static_cast<unsigned char>(raw[i]))) ++i;
      continue;
    }
    size_t j = i;
    while (j < raw.size() && (std::isdigit(static_cast<unsigned char>(raw[j])) || (raw[j] == '.' && j + 1 < raw.size() && std::isdigit(static_cast<unsigned char>(raw[j + 1]))))) ++j;
    double number = std::strtod(std::string(raw.substr(i, j - i)).c_str(), nullptr);
    size_t k = j;
    // "4k7" is 4.7 k.
    if (at(k) == 'k' && std::isdigit(static_cast<unsigned char>(at(k + 1)))) {
      size_t d = k + 1;
      while (d < raw.size() && std::isdigit(static_cast<unsigned char>(raw[d]))) ++d;
      number = std::strtod((std::string(raw.substr(i, j - i)) + "." + std::string(raw.substr(k + 1, d - k - 1))).c_str(), nullptr) * 1e3;
      out.push_back({number, Unit::Ohms});
      i = d;
      continue;
    }
    while (k < raw.size() && raw[k] == ' ') ++k;
    ValueSaid v{number, Unit::None};
    size_t end = k;
    const auto unitWord = [&](std::string_view w) {
      if (starts(k, w) && !alpha(k + w.size())) {
        end = k + w.size();
        return true;
      }
      return false;
    };
    const auto ohmsAfter = [&](size_t p) {
      while (p < raw.size() && raw[p] == ' ') ++p;
      return starts(p, "ohm") || starts(p, "\xCE\xA9");
    };
    if (unitWord("kiloohms") || unitWord("kilohms") || unitWord("kilohm") || unitWord("kohms") || unitWord("kohm") ||
        unitWord("k\xCE\xA9") || unitWord("k ohms") || unitWord("k ohm") || unitWord("k")) {
      v = {number * 1e3, Unit::Ohms};
    } else if (unitWord("megohms") || unitWord("megohm") || unitWord("m\xCE\xA9") || (starts(k, "m") && !alpha(k + 1) && ohmsAfter(k + 1) && unitWord("m"))) {
      v = {number * 1e6, Unit::Ohms};
    } else if (unitWord("ohms") || unitWord("ohm") || unitWord("\xCE\xA9") || unitWord("r")) {
      v = {number, Unit::Ohms};
    } else if (unitWord("millivolts") || unitWord("millivolt") || unitWord("mv")) {
      v = {number / 1e3, Unit::Volts};
    } else if (unitWord("volts") || unitWord("volt") || unitWord("v")) {
      v = {number, Unit::Volts};
    } else if (unitWord("milliamps") || unitWord("milliamp") || unitWord("milliamperes") || unitWord("ma")) {
      v = {number / 1e3, Unit::Amps};
    } else if (unitWord("amps") || unitWord("amp") || unitWord("amperes") || unitWord("a")) {
      v = {number, Unit::Amps};
    } else if (unitWord("milliseconds") || unitWord("millisecond") || unitWord("msec") || unitWord("ms")) {
      v = {number, Unit::Milliseconds};
    } else if (unitWord("seconds") || unitWord("second") || unitWord("secs") || unitWord("sec") || unitWord("s")) {
      v = {number * 1e3, Unit::Milliseconds};
    } else if (unitWord("centimetres") || unitWord("centimeters") || unitWord("centimetre") || unitWord("centimeter") || unitWord("cm")) {
      v = {number, Unit::Centimetres};
    } else if (unitWord("metres") || unitWord("meters") || unitWord("metre") || unitWord("meter") || unitWord("m")) {
      v = {number * 100, Unit::Centimetres};
    }
    if (v.unit != Unit::None && v.value > 0) out.push_back(v);
    i = std::max(end, j);
  }
  return out;
}

bool QuestionMeaning::asks(Quantity q) const { return std::find(quantities.begin(), quantities.end(), q) != quantities.end(); }

bool QuestionMeaning::hasChange(ChangeKind kind) const {
  return std::any_of(changes.begin(), changes.end(), [&](const ChangeSlot& c) { return c.kind == kind; });
}

QuestionMeaning classifyQuestion(std::string_view text) {
  QuestionMeaning m;
  // A question is a few lines at most: reading is bounded by the first QUESTION_MAX_BYTES.
  if (text.size() > QUESTION_MAX_BYTES) {
    size_t cut = QUESTION_MAX_BYTES;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text = text.substr(0, cut);
  }
  QuestionWords read = readQuestionWords(text);
  m.words = std::move(read.words);
  // "Ok, how much current now?": a leading "ok" or "so" only opens the question.
  while (m.words.size() > 2 && (m.words.front() == "ok" || m.words.front() == "okay" || m.words.front() == "alright" ||
                                m.words.front() == "so" || m.words.front() == "right" || m.words.front() == "well")) {
    m.words.erase(m.words.begin());
  }
  m.language = std::move(read.language);
  for (const char c : text) m.raw += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  readTargets(m);
  readQuantities(m);
  readChanges(m);
  readPlace(m);
  readCondition(m);
  const unsigned slots = filledSlots(m);
  std::vector<std::pair<int, Intent>> scored;
  for (const auto& rule : INTENT_RULES) {
    if (const auto score = scoreRule(rule, m, slots)) scored.push_back({*score, rule.intent});
  }
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [score, intent] : scored) {
    if (std::find(m.ranked.begin(), m.ranked.end(), intent) == m.ranked.end()) m.ranked.push_back(intent);
  }
  if (!scored.empty()) {
    m.intent = scored.front().second;
    m.score = scored.front().first;
  }
  return m;
}

std::string_view intentName(Intent intent) {
  switch (intent) {
    case Intent::None: return "none";
    case Intent::Thanks: return "thanks";
    case Intent::Greeting: return "greeting";
    case Intent::Safety: return "safety";
    case Intent::Fix: return "fix";
    case Intent::ResistorAdvice: return "resistor-advice";
    case Intent::Why: return "why";
    case Intent::Meter: return "meter";
    case Intent::Quantity: return "quantity";
    case Intent::WhatIf: return "what-if";
    case Intent::ValueChange: return "value-change";
    case Intent::BlinkRate: return "blink-rate";
    case Intent::PartHowTo: return "part-how-to";
    case Intent::Pin: return "pin";
    case Intent::WhatIs: return "what-is";
    case Intent::HowTo: return "how-to";
    case Intent::Sketch: return "sketch";
    case Intent::Describe: return "describe";
    case Intent::Observe: return "observe";
    case Intent::Arrangement: return "arrangement";
    case Intent::Misconception: return "misconception";
    case Intent::Hint: return "hint";
  }
  return "none";
}

std::string_view quantityName(Quantity quantity) {
  switch (quantity) {
    case Quantity::None: return "none";
    case Quantity::Current: return "current";
    case Quantity::Voltage: return "voltage";
    case Quantity::Power: return "power";
    case Quantity::Resistance: return "resistance";
    case Quantity::Brightness: return "brightness";
    case Quantity::Lit: return "lit";
    case Quantity::Reading: return "reading";
    case Quantity::PinReading: return "pin-reading";
    case Quantity::Serial: return "serial";
    case Quantity::Display: return "display";
    case Quantity::Colour: return "colour";
    case Quantity::Distance: return "distance";
    case Quantity::Blink: return "blink";
    case Quantity::Supply: return "supply";
  }
  return "none";
}

}  // namespace vw
