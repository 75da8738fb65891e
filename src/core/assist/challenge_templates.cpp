// The library of challenge templates the assistant service fills in from a learner's goal and circuit.
#include "assist/challenge_templates.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

#include "assist/assistant_answers.h"
#include "assist/battery_loops.h"
#include "analysis/ratings.h"
#include "assist/part_words.h"
#include "model/geometry.h"
#include "model/catalogue.h"

namespace vw {

namespace {

constexpr double LIT_AMPS = 0.005;      // an LED clearly lit
constexpr double SAFE_LED_AMPS = 0.025;  // and not overdriven
constexpr double DIM_LOW_AMPS = 0.001;   // a dimmed LED: still visibly lit
constexpr double DIM_HIGH_AMPS = 0.005;  // but below a clearly lit one
constexpr double DIM_VOLTS = 3;          // a battery low enough to dim an LED through an allowed resistor
constexpr double DIM_OHMS = 330;
constexpr double DARK_AMPS = 0.0004;     // an LED that counts as off
constexpr double MOTOR_RUNNING_AMPS = 0.05;  // a DC motor at full speed
constexpr double BUZZER_SOUNDING_AMPS = 0.01;
constexpr double DIVIDER_TOLERANCE = 0.05;
constexpr double DIVIDER_MAX_SHARE = 0.9;  // the most of its battery a divider is asked for
constexpr size_t MAX_LEDS = 8;
constexpr size_t GOAL_QUOTE_BYTES = 200;  // the most of the learner's goal quoted in the challenge
constexpr double STANDARD_BATTERIES[] = {3, 5, 9, 12};

constexpr std::string_view SENSOR_TYPES[] = {"photoresistor", "thermistor",  "forcesensor",  "soundsensor",
                                             "gassensor",     "potentiometer", "rheostat"};

// What a template fills in: the challenge's words and checks, and a solution made of
// loops, each running from the battery's + through its parts in order back to its -.
struct Plan {
  std::string title;
  std::string task;  // what to build, in a sentence or two
  std::vector<ChallengeCheck> checks;
  std::vector<std::vector<LoopPart>> loops;
  double volts = 0;  // the battery of the solution when it differs from the setting's
  std::optional<Circuit> circuit = {};  // a solution built part by part, in place of the loops
};

// The goal read as words: lower case, split at anything but letters, digits and '.'.
struct GoalWords {
  std::vector<std::string> words;

  explicit GoalWords(std::string_view goal) {
    std::string word;
    for (const char ch : lowercased(goal) + " ") {
      if (std::isalnum(static_cast<unsigned char>(ch)) || (ch == '.' && !word.empty())) {
        word += ch;
      } else if (!word.empty()) {
        while (!word.empty() && word.back() == '.') word.pop_back();
        // "9v" and "3.3volts" are a number and its unit.
        const size_t unit = std::isdigit(static_cast<unsigned char>(word[0]))
                                ? word.find_first_not_of("0123456789.")
                                : std::string::npos;
        if (unit != std::string::npos) {
          words.push_back(word.substr(0, unit));
          words.push_back(word.substr(unit));
        } else if (!word.empty()) {
          words.push_back(word);
        }
        word.clear();
      }
    }
  }
  // The word, or its plural, at position i.
  bool is(size_t i, std::string_view w) const {
    return i < words.size() && (words[i] == w || (words[i].size() == w.size() + 1 && words[i].back() == 's' &&
                                                  std::string_view(words[i]).substr(0, w.size()) == w));
  }
  // Whether the phrase (words separated by single spaces) occurs as whole words.
  bool has(std::string_view phrase) const {
    std::vector<std::string_view> parts;
    for (size_t at = 0; at <= phrase.size();) {
      const size_t space = std::min(phrase.find(' ', at), phrase.size());
      parts.push_back(phrase.substr(at, space - at));
      at = space + 1;
    }
    for (size_t i = 0; i + parts.size() <= words.size(); ++i) {
      bool all = true;
      for (size_t k = 0; k < parts.size() && all; ++k) all = is(i + k, parts[k]);
      if (all) return true;
    }
    return false;
  }
};

// A voltage the goal names ("2.5 V", "3.3v", "3 volts"), and whether it is the battery's.
struct GoalVoltage {
  double volts;
  bool battery;  // "from a 9 V battery", "out of 5 V", "a 9v supply"
};

std::vector<GoalVoltage> goalVoltages(const GoalWords& g) {
  std::vector<GoalVoltage> out;
  const auto& w = g.words;
  for (size_t i = 0; i < w.size(); ++i) {
    double v = 0;
    const auto [end, ec] = std::from_chars(w[i].data(), w[i].data() + w[i].size(), v);
    if (ec != std::errc() || !std::isfinite(v)) continue;
    const std::string_view unit(end, static_cast<size_t>(w[i].data() + w[i].size() - end));
    size_t last = i;  // the word holding the unit
    if (unit.empty() && i + 1 < w.size() && (w[i + 1] == "v" || g.is(i + 1, "volt"))) last = i + 1;
    else if (unit != "v" && unit != "volt" && unit != "volts") continue;
    bool battery = false;
    for (size_t k = last + 1; k <= last + 2 && k < w.size(); ++k) {
      battery = battery || g.is(k, "battery") || g.is(k, "batterie") || g.is(k, "supply") || g.is(k, "cell");
    }
    for (size_t k = i >= 3 ? i - 3 : 0; k < i; ++k) battery = battery || w[k] == "from" || w[k] == "of" || w[k] == "using";
    out.push_back({v, battery});
  }
  return out;
}

// The setting a template is filled in for.
struct Setting {
  GoalWords goal;
  const CircuitStudy& study;
  double volts;  // the battery of the solution
};

Expectation expect(std::string_view type, double occurrence, std::string metric, std::string comparator, double threshold,
                   std::string description) {
  return Expectation{ComponentRef{std::string(type), occurrence}, std::move(metric), std::move(comparator), threshold,
                     std::move(description)};
}

// A reading held between two bounds, inclusive: two expectations.
std::vector<Expectation> within(std::string_view type, double occurrence, const std::string& metric, double low,
                                double high, const std::string& lowText, const std::string& highText) {
  return {expect(type, occurrence, metric, ">=", low, lowText), expect(type, occurrence, metric, "<=", high, highText)};
}

double supplyFor(const CircuitStudy& study) {
  const auto v = supplyVolts(study);
  // Too low to light an LED through its resistor, or absurdly high: a 5 V battery instead.
  return v && *v >= 3 && *v <= 9 ? *v : 5;
}

template <size_t N>
std::optional<std::string_view> firstPresent(const CircuitStudy& study, const std::string_view (&types)[N]) {
  for (const auto& part : study.parts()) {
    for (const auto t : types) {
      if (part->type == t) return t;
    }
  }
  return std::nullopt;
}

// The type of the first switch or button in the circuit.
std::optional<std::string_view> firstSwitch(const CircuitStudy& study) {
  for (const auto& part : study.parts()) {
    if (const PartWords* row = partWordsOf(part->type); row && row->role == PartRole::Switch) return row->type;
  }
  return std::nullopt;
}

// The template's task, then the learner's own words, quoted (cut on a character boundary when long).
std::string describeGoal(std::string_view goal, const std::string& task) {
  std::string quoted(goal);
  if (quoted.size() > GOAL_QUOTE_BYTES) {
    size_t cut = GOAL_QUOTE_BYTES;
    while (cut > 0 && (static_cast<unsigned char>(quoted[cut]) & 0xC0) == 0x80) --cut;
    quoted = quoted.substr(0, cut) + "\u2026";
  }
  while (!quoted.empty() && (quoted.back() == '.' || std::isspace(static_cast<unsigned char>(quoted.back())))) quoted.pop_back();
  if (quoted.empty()) return task;
  return task + " You asked for: \u201C" + quoted + "\u201D.";
}

LoopPart redLed() { return {"led", {{"color", std::string("red")}}}; }


Plan dimLed(const Setting&) {
  return {"Dim an LED",
          "Make an LED glow softly: from a " + formatVolts(DIM_VOLTS) + " battery with a larger resistor (try " +
              formatOhms(DIM_OHMS) + "), so its current stays between 1 and 5 mA, lit but dimmer than usual.",
          {{"The LED glows, dimly", {},
            within("led", 1, "current", DIM_LOW_AMPS, DIM_HIGH_AMPS, "LED current at least 1 mA (A)",
                   "LED current at most 5 mA (A)")}},
          {{{"resistor", {{"resistance", DIM_OHMS}}}, redLed()}},
          DIM_VOLTS};
}

// The divider's battery and output: the goal's voltages where a divider can make them, else the
// nearest it can, with a sentence saying so.
struct DividerValues {
  double battery, target;
  std::string note;
};

DividerValues dividerValues(const Setting& s) {
  const auto voltages = goalVoltages(s.goal);
  std::optional<double> battery, target;
  for (const auto& v : voltages) {
    if (v.battery && !battery) battery = v.volts;
    else if (!v.battery && !target) target = v.volts;
  }
  // One voltage to be split ("split 5 volts in half", "a third of 9 V"): it is the battery's.
  if (!battery && target && voltages.size() == 1 &&
      (s.goal.has("half") || s.goal.has("halve") || s.goal.has("third") || s.goal.has("quarter") || s.goal.has("split"))) {
    battery = *target;
    target = s.goal.has("third") ? *battery / 3 : s.goal.has("quarter") ? *battery / 4 : *battery / 2;
  }
  // Two voltages, neither said to be the battery: the larger one is.
  if (!battery && voltages.size() >= 2) {
    battery = std::max(voltages[0].volts, voltages[1].volts);
    target = std::min(voltages[0].volts, voltages[1].volts);
  }
  std::string note;
  if (battery && !(*battery > 0 && *battery <= 24)) {
    note = " A " + formatVolts(*battery) + " battery is outside what this challenge uses, so it uses " +
           formatVolts(s.volts) + ".";
    battery.reset();
  }
  if (!battery) {
    battery = s.volts;
    // No battery asked for: one that can give the output.
    if (target && *target > 0 && *target >= DIVIDER_MAX_SHARE * *battery) {
      for (const double b : STANDARD_BATTERIES) {
        if (*target < DIVIDER_MAX_SHARE * b) {
          battery = b;
          break;
        }
      }
    }
  }
  double out = target.value_or(*battery / 2);
  if (out <= 0 || out > DIVIDER_MAX_SHARE * *battery) {
    const double nearest = out <= 0 ? *battery / 2 : std::floor(DIVIDER_MAX_SHARE * *battery * 10) / 10;
    note += " A divider can only give part of its battery's voltage, so " + formatVolts(out) + " from a " +
            formatVolts(*battery) + " battery can't be made; this challenge asks for the nearest it can give well, " +
            formatVolts(nearest) + ".";
    out = nearest;
  }
  return {*battery, std::round(out * 100) / 100, note};
}

Plan voltageDivider(const Setting& s) {
  const DividerValues d = dividerValues(s);
  const double volts = d.battery, target = d.target;
  const double top = 10000, bottom = top * target / (volts - target);
  return {"Build a voltage divider",
          "Use two resistors in series across a " + formatVolts(volts) + " battery so that the second resistor has " +
              formatVolts(target) + " across it (within 5%)." + d.note,
          {{"The second resistor gets " + formatVolts(target), {},
            within("resistor", 2, "voltage", target * (1 - DIVIDER_TOLERANCE), target * (1 + DIVIDER_TOLERANCE),
                   "Voltage across resistor 2 (V)", "Voltage across resistor 2 (V)")},
           {"The first resistor takes the rest", {},
            {expect("resistor", 1, "voltage", ">=", (volts - target) * (1 - DIVIDER_TOLERANCE),
                    "Voltage across resistor 1 (V)")}}},
          {{{"resistor", {{"resistance", top}}}, {"resistor", {{"resistance", bottom}}}}},
          volts};
}

Plan sensorDivider(const Setting& s) {
  std::string_view type = firstPresent(s.study, SENSOR_TYPES).value_or("photoresistor");
  if (s.goal.has("photoresistor") || s.goal.has("ldr") || s.goal.has("light sensor") || s.goal.has("light level")) {
    type = "photoresistor";
  } else if (!firstPresent(s.study, SENSOR_TYPES)) {
    if (s.goal.has("temperature") || s.goal.has("thermistor") || s.goal.has("heat")) type = "thermistor";
    if (s.goal.has("force") || s.goal.has("pressure")) type = "forcesensor";
    if (s.goal.has("knob") || s.goal.has("potentiometer")) type = "potentiometer";
  }
  const double sensorOhms = getDefaultProperties(type).number("resistance").value_or(5000);
  const std::string label(componentLabelOrType(type));
  return {"Read a " + label,
          "Put the " + label + " in series with a fixed resistor across a " + formatVolts(s.volts) + " battery, so the "
          "point between them sits between 20% and 80% of the supply: a voltage an ESP32 could read with analogRead.",
          {{"Current flows through the " + label, {}, {expect(type, 1, "current", ">", 0.00001, label + " current (A)")}},
           {"The reading is in a useful range", {},
            within("resistor", 1, "voltage", 0.2 * s.volts, 0.8 * s.volts, "Voltage across the fixed resistor (V)",
                   "Voltage across the fixed resistor (V)")}},
          {{{type, {}}, {"resistor", {{"resistance", sensorOhms}}}}}};
}

// ---- Goals read into constraints: the parts named with their counts, colours and voltages, how they are
// arranged, and the readings asked for ----

// A part the goal names: "two green LEDs", "a push button", "an ammeter".
struct PartAsk {
  std::string type;
  size_t count = 1;
  std::optional<std::string> color;
};

// A reading the goal asks for: "under 10 mA", "at least 5 mA", "about 20 mA".
struct Target {
  std::string comparator;  // "<=", ">=", or "about" (within TARGET_TOLERANCE)
  double value = 0;
};

struct GoalReading {
  std::vector<PartAsk> parts;  // loads, switches and meters, in the goal's order
  size_t batteries = 1;
  bool batteriesNamed = false;
  std::optional<double> batteryVolts;  // each battery's
  std::optional<double> otherVolts;    // a voltage not said to be the battery's
  std::optional<std::string> arrangement;  // "series" or "parallel"
  std::optional<Target> current;
};

constexpr double TARGET_TOLERANCE = 0.15;
constexpr size_t MAX_BATTERIES = 4;
constexpr double BULB_LIT_AMPS = 0.03;
constexpr double OFF_AMPS = 0.001;  // a bulb, motor or buzzer that counts as off
constexpr double MAX_GOAL_VOLTS = 24;
constexpr std::string_view LED_COLORS[] = {"red", "yellow", "green", "blue", "white", "infrared"};
constexpr std::string_view NUMBER_WORDS[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};

bool isUnitWord(std::string_view w) {
  return w == "v" || w == "volt" || w == "volts" || w == "ma" || w == "a" || w == "amp" || w == "amps" ||
         w == "milliamp" || w == "milliamps" || w == "mah" || w == "ohm" || w == "ohms" || w == "k";
}

// A count written before a part: "two", "3", "both", "a pair of"; nothing when the word is none.
std::optional<size_t> countWord(const GoalWords& g, size_t k) {
  const std::string& w = g.words[k];
  if (w == "both" || w == "pair" || w == "couple") return 2;
  for (size_t n = 0; n < std::size(NUMBER_WORDS); ++n) {
    if (w == NUMBER_WORDS[n]) return n;
  }
  size_t n = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), n);
  if (ec == std::errc() && end == w.data() + w.size() && !(k + 1 < g.words.size() && isUnitWord(g.words[k + 1]))) return n;
  return std::nullopt;
}

// How many words of the phrase match at position i (0 when it does not).
size_t phraseAt(const GoalWords& g, size_t i, std::string_view phrase) {
  size_t n = 0;
  for (size_t at = 0; at <= phrase.size();) {
    const size_t space = std::min(phrase.find(' ', at), phrase.size());
    if (!g.is(i + n, phrase.substr(at, space - at))) return 0;
    ++n;
    at = space + 1;
  }
  return n;
}

GoalReading readGoal(const GoalWords& g) {
  GoalReading out;
  size_t consumed = 0;  // words before this belong to an earlier part
  for (size_t i = 0; i < g.words.size(); ++i) {
    const PartWords* best = nullptr;
    size_t length = 0;
    for (const auto& row : PART_WORDS) {
      if (row.role != PartRole::Indicator && row.role != PartRole::Switch && row.role != PartRole::Meter &&
          row.type != "battery") {
        continue;
      }
      for (const auto word : row.words) {
        if (word.empty()) continue;
        const size_t n = phraseAt(g, i, word);
        if (n > length) best = &row, length = n;
      }
    }
    if (!best) continue;
    PartAsk ask{std::string(best->type), 1, std::nullopt};
    bool counted = false;
    for (size_t k = i; k-- > std::max(consumed, i >= 3 ? i - 3 : 0);) {
      if (const auto n = countWord(g, k); n && !counted) {
        ask.count = *n, counted = true;
      }
      for (const auto c : LED_COLORS) {
        if (g.words[k] == c && ask.type == "led" && !ask.color) ask.color = std::string(c);
      }
    }
    consumed = i + length;
    i += length - 1;
    if (ask.type == "battery") {
      if (counted && ask.count > 0) out.batteries = std::min(ask.count, MAX_BATTERIES);
      out.batteriesNamed = true;
      continue;
    }
    if (ask.count == 0) continue;
    auto same = std::find_if(out.parts.begin(), out.parts.end(),
                             [&](const PartAsk& p) { return p.type == ask.type && p.color == ask.color; });
    if (same != out.parts.end()) same->count = std::max(same->count, ask.count);
    else out.parts.push_back(std::move(ask));
  }
  for (const auto& v : goalVoltages(g)) {
    if (v.battery && !out.batteryVolts) out.batteryVolts = v.volts;
    else if (!v.battery && !out.otherVolts) out.otherVolts = v.volts;
  }
  // A voltage with nothing else to be in a goal about lighting or running a part is its battery's.
  if (!out.batteryVolts && out.otherVolts && !g.has("voltmeter")) out.batteryVolts = out.otherVolts, out.otherVolts.reset();
  if (g.has("series")) out.arrangement = "series";
  else if (g.has("parallel")) out.arrangement = "parallel";
  for (size_t i = 0; i < g.words.size(); ++i) {
    double v = 0;
    const auto [end, ec] = std::from_chars(g.words[i].data(), g.words[i].data() + g.words[i].size(), v);
    if (ec != std::errc() || end != g.words[i].data() + g.words[i].size() || i + 1 >= g.words.size()) continue;
    const std::string& unit = g.words[i + 1];
    double amps = 0;
    if (unit == "ma" || unit == "milliamp" || unit == "milliamps") amps = v / 1000;
    else if (unit == "a" || unit == "amp" || unit == "amps") amps = v;
    else continue;
    if (!(amps > 0 && amps < 10)) continue;
    std::string comparator = "about";
    for (size_t k = i >= 3 ? i - 3 : 0; k < i; ++k) {
      const std::string& w = g.words[k];
      if (w == "under" || w == "below" || w == "less" || w == "max" || w == "maximum" || w == "most" || w == "within" ||
          w == "lower" || w == "fewer" || w == "exceed" || w == "exceeding") {
        comparator = "<=";
      } else if (w == "over" || w == "above" || w == "more" || w == "least" || w == "minimum" || w == "min") {
        comparator = ">=";
      }
    }
    out.current = Target{comparator, amps};
    break;
  }
  return out;
}

std::string countedKind(const PartAsk& ask) {
  const std::string kind = partKind(ask.type), plural = partKindPlural(ask.type);
  const std::string color = ask.color ? *ask.color + " " : "";
  if (ask.count == 1) {
    const char first = (color.empty() ? kind : color)[0];
    const bool vowel = std::string_view("aeiouAEIOU").find(first) != std::string_view::npos && kind != "LED";
    return std::string(color.empty() && kind == "LED" ? "an " : vowel ? "an " : "a ") + color + kind;
  }
  return (ask.count < std::size(NUMBER_WORDS) ? std::string(NUMBER_WORDS[ask.count]) : std::to_string(ask.count)) + " " +
         color + plural;
}

std::string joinedList(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  }
  return out;
}

std::string capitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// What a load draws when it works: an LED within its safe band, the others at least a running current.
double workingAmps(std::string_view type) {
  if (type == "motor") return MOTOR_RUNNING_AMPS;
  if (type == "buzzer") return BUZZER_SOUNDING_AMPS;
  if (type == "lightbulb") return BULB_LIT_AMPS;
  return LIT_AMPS;
}
std::string workingWord(std::string_view type) {
  if (type == "motor") return "spins";
  if (type == "buzzer") return "sounds";
  return "lights";
}

// The challenge for a goal that names what to build: every part it names is checked to be wired in, with
// its count, colour and battery; the arrangement it asks for; each load working (with its switch
// closed) and off with the switch open; and the reading it asks for, on its meter or its LED.
Plan partsFromGoal(const Setting& s, std::string_view fallbackLoad, std::string_view fallbackSwitch) {
  GoalReading goal = readGoal(s.goal);
  Plan plan;
  std::string notes;
  // The loads, one entry per part, in the goal's order.
  std::vector<PartAsk> loads;
  std::optional<std::string> switchType, ammeter, voltmeter;
  std::vector<PartAsk> named;
  for (const auto& ask : goal.parts) {
    const PartRole role = partRole(ask.type);
    if (role == PartRole::Indicator) {
      // At most MAX_LEDS loads in all, whatever their kinds.
      const size_t room = MAX_LEDS - std::min(loads.size(), MAX_LEDS);
      if (room == 0) continue;
      size_t count = std::min(ask.count, room);
      if (count != ask.count) {
        notes += " " + std::to_string(ask.count) + " " + partKindPlural(ask.type) +
                 " is more than one challenge checks: this one asks for " + std::to_string(count) + ".";
      }
      named.push_back({ask.type, count, ask.color});
      for (size_t k = 0; k < count; ++k) loads.push_back({ask.type, 1, ask.color});
    } else if (role == PartRole::Switch && !switchType) {
      switchType = ask.type;
      named.push_back({ask.type, 1, std::nullopt});
    } else if (ask.type == "ammeter" && !ammeter) {
      ammeter = ask.type;
      named.push_back({ask.type, 1, std::nullopt});
    } else if (ask.type == "voltmeter" && !voltmeter) {
      voltmeter = ask.type;
      named.push_back({ask.type, 1, std::nullopt});
    }
  }
  // A meter on its own measures a resistor's current or the battery's voltage; anything else needs a load.
  const bool metersOnly = loads.empty() && (ammeter || voltmeter);
  if (loads.empty() && !metersOnly) {
    loads.push_back({std::string(fallbackLoad), 1, std::nullopt});
    named.insert(named.begin(), loads.front());
  }
  if (!switchType && !fallbackSwitch.empty()) {
    switchType = std::string(fallbackSwitch);
    named.push_back({*switchType, 1, std::nullopt});
  }
  const bool series = goal.arrangement == std::optional<std::string>("series");

  // The batteries: as many as the goal asks for, each with its voltage.
  double each = s.volts;
  const bool voltsNamed = goal.batteryVolts.has_value();
  if (goal.batteryVolts && !(*goal.batteryVolts > 0 && *goal.batteryVolts <= MAX_GOAL_VOLTS)) {
    notes += " A " + formatVolts(*goal.batteryVolts) + " battery is outside what this challenge uses, so it uses " +
             formatVolts(s.volts) + ".";
    goal.batteryVolts.reset();
  }
  if (goal.batteryVolts) each = *goal.batteryVolts;
  // "a voltmeter that reads 9 V": the battery it measures.
  if (!goal.batteryVolts && voltmeter && goal.otherVolts && *goal.otherVolts > 0 && *goal.otherVolts <= MAX_GOAL_VOLTS) {
    each = *goal.otherVolts / static_cast<double>(goal.batteries);
  }
  const size_t batteryCount = goal.batteries;
  double supply = each * static_cast<double>(batteryCount);

  // The current each LED branch aims at, and the bounds the LEDs are held to.
  const size_t branchCount = series ? 1 : std::max<size_t>(loads.size(), 1);
  double ledLow = LIT_AMPS, ledHigh = SAFE_LED_AMPS, aim = LED_TARGET_AMPS;
  std::optional<Target> meterTarget;
  if (goal.current) {
    const Target t = *goal.current;
    if (ammeter) {
      meterTarget = t;
    }
    // The current one branch carries: the meter reads them all.
    const double perBranch = ammeter ? t.value / static_cast<double>(branchCount) : t.value;
    if (t.comparator == "<=") {
      aim = 0.75 * perBranch;
      if (!ammeter) ledHigh = std::min(SAFE_LED_AMPS, perBranch), ledLow = std::min(LIT_AMPS, 0.5 * perBranch);
    } else if (t.comparator == ">=") {
      aim = 1.25 * perBranch;
      if (!ammeter) ledLow = perBranch;
    } else {
      aim = perBranch;
      if (!ammeter) ledLow = (1 - TARGET_TOLERANCE) * perBranch, ledHigh = (1 + TARGET_TOLERANCE) * perBranch;
    }
    if (aim > SAFE_LED_AMPS && !loads.empty() && loads.front().type == "led") {
      notes += " More than " + formatAmps(SAFE_LED_AMPS) + " would overdrive an LED, so this challenge keeps it to that.";
      aim = 0.8 * SAFE_LED_AMPS;
      ledHigh = SAFE_LED_AMPS;
      ledLow = std::min(ledLow, LIT_AMPS);
      if (meterTarget) meterTarget.reset();
    }
    ledLow = std::min(ledLow, aim * 0.9);
  }

  // The branches: each load with the resistor that gives its LEDs the aimed-for current.
  const auto forward = [](const PartAsk& load) {
    return load.type == "led" ? ledForwardVolts(load.color.value_or("red")).value_or(2) : 0.0;
  };
  std::vector<std::vector<PartAsk>> groups;
  if (series) groups.push_back(loads);
  else for (const auto& load : loads) groups.push_back({load});
  // A supply too low for the LEDs in series: the next standard battery that lights them.
  for (const auto& group : groups) {
    double drop = 0;
    for (const auto& load : group) drop += forward(load);
    if (drop + 1 > supply) {
      if (voltsNamed) {
        notes += " " + formatVolts(supply) + " is not enough to light these LEDs in series, so the circuit that meets "
                 "this challenge needs a bigger battery.";
      }
      // Past the largest standard battery: the whole volts that do.
      each = std::ceil((drop + 1.5) / static_cast<double>(batteryCount));
      for (const double b : STANDARD_BATTERIES) {
        if (b * static_cast<double>(batteryCount) >= drop + 1.5) {
          each = b;
          break;
        }
      }
      supply = each * static_cast<double>(batteryCount);
    }
  }
  std::vector<std::vector<LoopPart>> branches;
  for (const auto& group : groups) {
    double drop = 0, loadOhms = 0;
    bool hasLed = false;
    for (const auto& load : group) {
      drop += forward(load);
      hasLed = hasLed || load.type == "led";
      if (load.type != "led") loadOhms += getDefaultProperties(load.type).number("resistance").value_or(0);
    }
    std::vector<LoopPart> branch;
    if (hasLed || goal.current) {
      double ohms = (supply - drop) / aim - loadOhms;
      if (hasLed) {
        ohms = std::max(ohms, LED_SERIES_RESISTOR_RANGE.min);
        // Past the range a resistor beside an LED may have: the rest in a second one towards the supply.
        if (ohms > LED_SERIES_RESISTOR_RANGE.max) {
          branch.push_back({"resistor", {{"resistance", std::round(ohms - 390)}}});
          ohms = 390;
        }
      }
      if (ohms > 0) branch.push_back({"resistor", {{"resistance", std::round(ohms)}}});
    }
    for (const auto& load : group) {
      LoopPart part{load.type, {}};
      if (load.type == "led") part.properties.push_back({"color", load.color.value_or("red")});
      branch.push_back(std::move(part));
    }
    branches.push_back(std::move(branch));
  }
  if (metersOnly && ammeter) {
    branches.push_back({{"resistor", {{"resistance", std::round(supply / (goal.current ? aim : LED_TARGET_AMPS))}}}});
  }
  std::vector<LoopPart> common;
  if (switchType) common.push_back({*switchType, {{"closed", true}}});
  if (ammeter) common.push_back({"ammeter", {}});
  if (voltmeter) branches.push_back({{"voltmeter", {}}});
  plan.circuit = chainCircuit(std::vector<double>(batteryCount, each), common, branches);

  // The words of the challenge.
  std::vector<std::string> listed;
  for (const auto& ask : named) listed.push_back(countedKind(ask));
  const bool batteryAsked = voltsNamed || goal.batteries > 1;
  const std::string batteryWords = goal.batteries > 1 ? countedKind({"battery", goal.batteries, std::nullopt}) +
                                                            (voltsNamed ? " of " + formatVolts(each) + " each" : "") +
                                                            " in series"
                                                      : "a " + formatVolts(voltsNamed ? each : s.volts) + " battery";
  std::vector<std::string> loadWords;
  for (const auto& ask : named) {
    if (isIndicator(ask.type)) loadWords.push_back(countedKind(ask));
  }
  const std::string main = loads.empty() ? "" : loads.front().type;
  const std::string verb = main == "motor" ? "Spin " : main == "buzzer" ? "Sound " : "Light ";
  const bool plain = loads.size() == 1 && main == "led" && !switchType && !ammeter && !voltmeter && !goal.current;
  plan.title = metersOnly ? std::string(ammeter ? "Read a current on an ammeter" : "Read a voltage on a voltmeter")
               : plain    ? "Light an LED safely"
                     : verb + joinedList(loadWords) + (switchType ? " with a " + partKind(*switchType) : "") +
                           (ammeter ? ", read on an ammeter" : "");
  plan.task = "Build a circuit with " + joinedList(listed) + " on " + batteryWords + ".";
  if (loads.size() > 1 && goal.arrangement) {
    plan.task += series ? " Put them in series, one after another in a single loop."
                        : " Put them in parallel, each in its own branch.";
  } else if (loads.size() > 1) {
    plan.task += " Every one must work at the same time.";
  }
  if (metersOnly && ammeter) plan.task += " Put a resistor in series with the ammeter.";
  if (std::any_of(loads.begin(), loads.end(), [](const PartAsk& l) { return l.type == "led"; })) {
    plan.task += loads.size() == 1 ? " Give the LED a resistor so it is lit without too much current."
                     : series ? " Give the LEDs a resistor so they are lit without too much current."
                                   : " Give each LED its own resistor so they are lit without too much current.";
  }
  if (switchType) plan.task += " The " + partKind(*switchType) + " turns everything on and off.";
  if (goal.current) {
    const std::string amount = (goal.current->comparator == "<="   ? "at most "
                                : goal.current->comparator == ">=" ? "at least "
                                                                   : "about ") +
                               formatAmps(goal.current->value);
    plan.task += ammeter ? " The ammeter should read " + amount + "." : " Keep the current " + amount + ".";
  }
  if (goal.otherVolts && voltmeter) plan.task += " The voltmeter should read about " + formatVolts(*goal.otherVolts) + ".";
  plan.task += notes;

  // 1. The parts, wired in.
  ChallengeCheck partsCheck{"Your circuit has " + joinedList(listed) + (batteryAsked ? " and " + batteryWords : ""), {}, {}};
  for (const auto& ask : named) {
    partsCheck.parts.push_back({ask.type, static_cast<double>(ask.count), ask.color, std::nullopt,
                                capitalised(countedKind(ask)) + " wired in (count)"});
  }
  if (batteryAsked) {
    partsCheck.parts.push_back({"battery", static_cast<double>(goal.batteries), std::nullopt,
                                voltsNamed ? std::optional<double>(each) : std::nullopt,
                                capitalised(goal.batteries > 1 ? countedKind({"battery", goal.batteries, std::nullopt})
                                                               : "a " + formatVolts(each) + " battery") +
                                    " wired in (count)"});
  }
  // Readings that say the same as far as they can, for readers that do not know the parts member: the last
  // part of each count is there, and each battery has its voltage.
  for (const auto& ask : named) {
    partsCheck.expectations.push_back(expect(ask.type, static_cast<double>(ask.count), "current", ">=", 0,
                                             "Current through " + partKind(ask.type) +
                                                 (ask.count > 1 ? " " + std::to_string(ask.count) : "") + " (A)"));
  }
  if (voltsNamed) {
    for (size_t b = 1; b <= goal.batteries; ++b) {
      const std::string which = goal.batteries > 1 ? "battery " + std::to_string(b) : "the battery";
      const auto bounds = within("battery", static_cast<double>(b), "voltage", 0.99 * each, 1.01 * each,
                                 "Voltage across " + which + " (V)", "Voltage across " + which + " (V)");
      partsCheck.expectations.insert(partsCheck.expectations.end(), bounds.begin(), bounds.end());
    }
  } else if (goal.batteries > 1) {
    partsCheck.expectations.push_back(expect("battery", static_cast<double>(goal.batteries), "voltage", ">", 0,
                                             "Voltage across battery " + std::to_string(goal.batteries) + " (V)"));
  }
  plan.checks.push_back(std::move(partsCheck));

  // 2. The arrangement.
  std::vector<ComponentRef> loadRefs;
  {
    std::vector<std::pair<std::string, size_t>> seen;
    for (const auto& load : loads) {
      size_t n = 1;
      for (auto& [type, count] : seen) {
        if (type == load.type) n = ++count;
      }
      if (n == 1) seen.push_back({load.type, 1});
      loadRefs.push_back({load.type, static_cast<double>(n)});
    }
  }
  if (loads.size() > 1 && goal.arrangement) {
    ChallengeCheck arrangementCheck{std::string("The parts are in ") + (series ? "series" : "parallel"), {}, {}};
    for (const auto& ref : loadRefs) {
      arrangementCheck.expectations.push_back(expect(ref.type, ref.occurrence, "current", ">=", 0,
                                                     "Current through " + partKind(ref.type) + " " +
                                                         std::to_string(static_cast<size_t>(ref.occurrence)) + " (A)"));
    }
    arrangementCheck.arrangement =
        Arrangement{series ? "series" : "parallel", loadRefs, std::string(series ? "In series" : "In parallel") + " (1 = yes)"};
    plan.checks.push_back(std::move(arrangementCheck));
  }

  // 3. Each load working, with the switch closed.
  std::vector<SwitchSetting> closed, open;
  if (switchType) closed.push_back({{*switchType, 1}, true}), open.push_back({{*switchType, 1}, false});
  for (size_t k = 0; k < loads.size(); ++k) {
    const std::string& type = loads[k].type;
    const bool several = std::count_if(loads.begin(), loads.end(), [&](const PartAsk& l) { return l.type == type; }) > 1;
    const std::string name = !several ? "The " + partKind(type)
                                      : capitalised(partKind(type)) + " " + std::to_string(static_cast<size_t>(loadRefs[k].occurrence));
    const std::string condition = switchType ? " with the " + partKind(*switchType) + " closed" : "";
    ChallengeCheck on{name + " " + workingWord(type) + condition, closed, {}};
    if (type == "led") {
      on.expectations = within("led", loadRefs[k].occurrence, "current", ledLow, ledHigh,
                               name + " current at least " + formatAmps(ledLow) + " (A)",
                               name + " current at most " + formatAmps(ledHigh) + " (A)");
    } else {
      on.expectations.push_back(expect(type, loadRefs[k].occurrence, "current", ">=", workingAmps(type),
                                       name + " current at least " + formatAmps(workingAmps(type)) + " (A)"));
    }
    plan.checks.push_back(std::move(on));
  }
  // 4. Everything off with the switch open.
  if (switchType) {
    ChallengeCheck off{"With the " + partKind(*switchType) + " open, everything is off", open, {}};
    for (size_t k = 0; k < loads.size(); ++k) {
      const std::string& type = loads[k].type;
      off.expectations.push_back(expect(type, loadRefs[k].occurrence, "current", "<", type == "led" ? DARK_AMPS : OFF_AMPS,
                                        capitalised(partKind(type)) + " current with the " + partKind(*switchType) +
                                            " open (A)"));
    }
    plan.checks.push_back(std::move(off));
  }
  // 5. The meters.
  if (ammeter) {
    ChallengeCheck reads{"The ammeter reads the current", closed, {}};
    if (meterTarget && meterTarget->comparator == "about") {
      reads.expectations = within("ammeter", 1, "current", (1 - TARGET_TOLERANCE) * meterTarget->value,
                                  (1 + TARGET_TOLERANCE) * meterTarget->value, "Ammeter reading (A)", "Ammeter reading (A)");
    } else if (meterTarget) {
      reads.expectations.push_back(expect("ammeter", 1, "current", meterTarget->comparator, meterTarget->value, "Ammeter reading (A)"));
    } else {
      reads.expectations.push_back(expect("ammeter", 1, "current", ">=", OFF_AMPS, "Ammeter reading (A)"));
    }
    plan.checks.push_back(std::move(reads));
  }
  if (voltmeter) {
    ChallengeCheck reads{"The voltmeter reads a voltage", closed, {}};
    if (goal.otherVolts) {
      reads.expectations = within("voltmeter", 1, "voltage", (1 - TARGET_TOLERANCE) * *goal.otherVolts,
                                  (1 + TARGET_TOLERANCE) * *goal.otherVolts, "Voltmeter reading (V)", "Voltmeter reading (V)");
    } else {
      reads.expectations.push_back(expect("voltmeter", 1, "voltage", ">=", 0.1, "Voltmeter reading (V)"));
    }
    plan.checks.push_back(std::move(reads));
  }
  plan.volts = supply;
  return plan;
}

Plan ledsFromGoal(const Setting& s) { return partsFromGoal(s, "led", ""); }
Plan switchFromGoal(const Setting& s) {
  const std::string_view type = firstSwitch(s.study)                                               ? *firstSwitch(s.study)
                                : s.goal.has("toggle")                                            ? "toggle"
                                : s.goal.has("switch") && !s.goal.has("button") && !s.goal.has("held") ? "switch"
                                                                                                  : "pushbutton";
  return partsFromGoal(s, "led", type);
}
Plan motorFromGoal(const Setting& s) { return partsFromGoal(s, "motor", ""); }
Plan buzzerFromGoal(const Setting& s) { return partsFromGoal(s, "buzzer", ""); }

bool hasSwitch(const CircuitStudy& study) { return firstSwitch(study).has_value(); }
bool hasSensor(const CircuitStudy& study) { return firstPresent(study, SENSOR_TYPES).has_value(); }
bool hasType(const CircuitStudy& study, std::string_view type) {
  return std::any_of(study.parts().begin(), study.parts().end(), [&](const auto& p) { return p->type == type; });
}
bool hasMotor(const CircuitStudy& study) { return hasType(study, "motor"); }
bool hasBuzzer(const CircuitStudy& study) { return hasType(study, "buzzer"); }

// A goal word or phrase and how strongly it points at a template: a part named outright
// counts more than a verb many goals share.
struct Cue {
  std::string_view words;
  double weight = 1;
};

struct TemplateEntry {
  std::string_view name;
  Plan (*plan)(const Setting&);
  std::vector<Cue> cues;
  bool (*fits)(const CircuitStudy&);  // parts on the canvas that point at it, or none
};

const std::vector<TemplateEntry>& templates() {
  static const std::vector<TemplateEntry> TABLE = {
      {"led-resistor", ledsFromGoal,
       {{"led"}, {"light"}, {"bright"}, {"glow"}, {"resistor"}, {"safe"}, {"parallel"}, {"both"}, {"same time", 2},
        {"at once", 2}, {"side by side", 2}, {"bulb", 3}, {"lamp", 2}, {"ammeter", 2}, {"voltmeter", 2}, {"series"}},
       nullptr},
      {"voltage-divider", voltageDivider, {{"divider", 2}, {"divide"}, {"half"}, {"voltage"}, {"v"}, {"volt"}}, nullptr},
      {"switch-led", switchFromGoal,
       {{"switch", 2}, {"button", 2}, {"pushbutton", 2}, {"press"}, {"held"}, {"hold"}, {"toggle", 2}, {"only while", 2}},
       hasSwitch},
      {"sensor-divider", sensorDivider,
       {{"sensor", 2}, {"photoresistor", 4}, {"ldr", 4}, {"light level", 2}, {"temperature", 2}, {"thermistor", 4},
        {"read"}, {"measure"}, {"knob", 2}, {"potentiometer", 4}},
       hasSensor},
      {"dim-led", dimLed, {{"dim", 3}, {"dimmer", 3}, {"dimly", 3}, {"softly", 2}, {"faint", 2}, {"less bright", 3}}, nullptr},
      {"motor-running", motorFromGoal, {{"motor", 3}, {"spin", 2}, {"turn"}, {"fan", 2}, {"rotate", 2}}, hasMotor},
      {"buzzer", buzzerFromGoal, {{"buzzer", 3}, {"beep", 2}, {"buzz", 2}, {"sound", 1}, {"noise", 1}, {"alarm", 1}},
       hasBuzzer},
  };
  return TABLE;
}

// Goals no template can check, and why: a challenge is verified by solving the circuit with no
// sketch running and reads only currents and voltages.
struct Unsupported {
  std::string_view words;
  std::string_view why;
};
constexpr Unsupported UNSUPPORTED[] = {
    {"oled", "what an OLED shows comes from a sketch, and challenges are checked without running sketches"},
    {"display", "what a display shows comes from a sketch, and challenges are checked without running sketches"},
    {"screen", "what a screen shows comes from a sketch, and challenges are checked without running sketches"},
    {"blink", "blinking needs a sketch, and challenges are checked without running sketches"},
    {"esp32", "an ESP32's pins are driven by its sketch, and challenges are checked without running sketches"},
    {"sketch", "challenges are checked by the solver without running sketches"},
    {"serial", "challenges are checked by the solver without running sketches"},
    {"servo", "a servo's position isn't something a challenge can check yet"},
    {"ultrasonic", "a range sensor needs a sketch, and challenges are checked without running sketches"},
    {"rgb", "an RGB LED's colour isn't something a challenge can check yet"},
};

// Fills a template in: its plan for the setting, the battery and the loops of its solution.
FilledChallenge fill(const TemplateEntry& entry, std::string_view goal, const CircuitStudy& study) {
  const Setting setting{GoalWords(goal), study, supplyFor(study)};
  Plan plan = entry.plan(setting);
  const double volts = plan.volts > 0 ? plan.volts : setting.volts;
  Circuit solution = plan.circuit ? *plan.circuit : batteryLoops(volts, plan.loops);
  return {std::string(entry.name), Challenge{std::move(plan.title), describeGoal(goal, plan.task), std::move(plan.checks)},
          std::move(solution)};
}

}  // namespace

const std::vector<std::string_view>& challengeTemplateNames() {
  static const std::vector<std::string_view> NAMES = [] {
    std::vector<std::string_view> names;
    for (const auto& t : templates()) names.push_back(t.name);
    return names;
  }();
  return NAMES;
}

FilledChallenge fillChallengeTemplate(std::string_view name, std::string_view goal, const CircuitStudy& study) {
  for (const auto& t : templates()) {
    if (t.name == name) return fill(t, goal, study);
  }
  return fill(templates().front(), goal, study);
}

FilledChallenge generateChallenge(std::string_view goal, const CircuitStudy& study) {
  const GoalWords words(goal);
  std::vector<double> score(templates().size(), 0);
  for (size_t i = 0; i < templates().size(); ++i) {
    const TemplateEntry& t = templates()[i];
    for (const auto& cue : t.cues) score[i] += words.has(cue.words) ? cue.weight : 0;
  }
  const double top = *std::max_element(score.begin(), score.end());
  // A goal no template can check, or none of whose words point at one: the circuit's parts choose
  // the nearest template, and the challenge says so plainly.
  const Unsupported* unsupported = nullptr;
  for (const auto& u : UNSUPPORTED) {
    if (!unsupported && words.has(u.words)) unsupported = &u;
  }
  if (unsupported || (top == 0 && !words.words.empty())) {
    size_t chosen = 0;
    for (size_t i = 0; i < templates().size(); ++i) {
      if (templates()[i].fits && templates()[i].fits(study)) {
        chosen = i;
        break;
      }
    }
    const std::string why = unsupported ? "I can't check that: " + std::string(unsupported->why) + "."
                                        : "I have no challenge for that yet.";
    FilledChallenge filled = fill(templates()[chosen], goal, study);
    filled.challenge.goal = why + " So here is the nearest challenge I can check instead: " +
                            lowercased(filled.challenge.title.substr(0, 1)) + filled.challenge.title.substr(1) + ". " +
                            filled.challenge.goal;
    filled.substituted = true;
    return filled;
  }
  // A voltage asked for from a battery, with nothing to light or run: a divider.
  {
    const GoalReading reading = readGoal(words);
    const bool loadNamed =
        std::any_of(reading.parts.begin(), reading.parts.end(), [](const PartAsk& p) { return isIndicator(p.type); });
    const auto voltages = goalVoltages(words);
    if (!loadNamed && voltages.size() >= 2) {
      for (size_t i = 0; i < templates().size(); ++i) score[i] += templates()[i].name == "voltage-divider" ? 3 : 0;
    }
  }
  // The parts already on the canvas tip the balance.
  for (size_t i = 0; i < templates().size(); ++i) {
    if (templates()[i].fits && templates()[i].fits(study)) score[i] += 0.5;
  }
  const size_t best = static_cast<size_t>(std::max_element(score.begin(), score.end()) - score.begin());
  return fill(templates()[best], goal, study);
}

}  // namespace vw
