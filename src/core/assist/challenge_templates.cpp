// The library of challenge templates the assistant service fills in from a learner's goal and circuit.
#include "assist/challenge_templates.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

#include "assist/assistant_answers.h"
#include "assist/battery_loops.h"
#include "assist/part_words.h"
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

// How many LEDs the goal asks for: "two LEDs", "3 red leds", "both LEDs"; 1 when it says none.
size_t goalLedCount(const GoalWords& g) {
  static constexpr std::string_view NUMBERS[] = {"zero", "one", "two",   "three", "four",
                                                 "five", "six", "seven", "eight", "nine", "ten"};
  for (size_t i = 0; i < g.words.size(); ++i) {
    if (!g.is(i, "led")) continue;
    for (size_t k = i >= 3 ? i - 3 : 0; k < i; ++k) {
      const std::string& w = g.words[k];
      if (w == "both" || w == "pair") return 2;
      for (size_t n = 0; n < std::size(NUMBERS); ++n) {
        if (w == NUMBERS[n]) return n;
      }
      size_t n = 0;
      const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), n);
      if (ec == std::errc() && end == w.data() + w.size()) return n;
    }
  }
  return 1;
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

std::string ordinalLed(size_t k, size_t count) { return count == 1 ? "LED" : "LED " + std::to_string(k); }

Plan ledsLit(const Setting& s) {
  const size_t asked = std::max<size_t>(goalLedCount(s.goal), 1);
  const size_t count = std::clamp<size_t>(asked, 1, MAX_LEDS);
  const auto choice = chooseLedResistor(s.volts, "red");
  const LoopPart resistor{"resistor", {{"resistance", choice->ohms}}};
  Plan plan;
  plan.title = count == 1 ? "Light an LED safely" : "Light " + std::to_string(count) + " LEDs at once";
  plan.task = count == 1 ? "Power an LED from a " + formatVolts(s.volts) + " battery through a resistor, so it is clearly "
                           "lit without too much current (between 5 and 25 mA)."
                         : "Light " + std::to_string(count) + " LEDs at the same time from a " + formatVolts(s.volts) +
                               " battery, each in its own branch with its own resistor, so every one is clearly lit "
                               "without too much current (between 5 and 25 mA).";
  if (asked != count) {
    plan.task += " (" + std::to_string(asked) + " LEDs is more than one challenge checks: this one asks for " +
                 std::to_string(count) + ".)";
  }
  for (size_t k = 1; k <= count; ++k) {
    const std::string led = ordinalLed(k, count);
    plan.checks.push_back({count == 1 ? "The LED is lit, but not overdriven" : led + " is lit, but not overdriven", {},
                           within("led", static_cast<double>(k), "current", LIT_AMPS, SAFE_LED_AMPS,
                                  led + " current at least 5 mA (A)", led + " current at most 25 mA (A)")});
    plan.loops.push_back({resistor, k % 2 ? redLed() : LoopPart{"led", {{"color", std::string("green")}}}});
  }
  plan.checks.push_back({count == 1 ? "A resistor takes up the extra voltage" : "Each LED has a resistor", {}, {}});
  for (size_t k = 1; k <= count; ++k) {
    plan.checks.back().expectations.push_back(
        expect("resistor", static_cast<double>(k), "voltage", ">=", 0.5, "Voltage across resistor " + std::to_string(k) + " (V)"));
  }
  if (count == 1) plan.checks.back().expectations.back().description = "Voltage across the resistor (V)";
  return plan;
}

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

Plan switchLed(const Setting& s) {
  const auto choice = chooseLedResistor(s.volts, "red");
  const auto present = firstSwitch(s.study);
  const std::string_view type = present                                                         ? *present
                                : s.goal.has("toggle")                                          ? "toggle"
                                : s.goal.has("switch") && !s.goal.has("button") && !s.goal.has("held") ? "switch"
                                                                                                : "pushbutton";
  const std::string label(componentLabelOrType(type));
  const ComponentRef ref{std::string(type), 1};
  return {"Switch an LED with a " + label,
          "Wire a " + label + " so the LED lights only while it is closed (" + formatVolts(s.volts) +
              " battery, with a resistor for the LED).",
          {{"Closed: the LED lights", {{ref, true}},
            {expect("led", 1, "current", ">=", LIT_AMPS, "LED current with the " + label + " closed (A)")}},
           {"Open: the LED is dark", {{ref, false}},
            {expect("led", 1, "current", "<", DARK_AMPS, "LED current with the " + label + " open (A)")}}},
          {{{type, {}}, {"resistor", {{"resistance", choice->ohms}}}, redLed()}}};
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

Plan motorRunning(const Setting& s) {
  return {"Make a motor spin",
          "Wire a DC motor straight across a " + formatVolts(s.volts) + " battery so it spins at full speed (at least " +
              formatAmps(MOTOR_RUNNING_AMPS) + " through it).",
          {{"The motor spins", {}, {expect("motor", 1, "current", ">=", MOTOR_RUNNING_AMPS, "Motor current (A)")}}},
          {{{"motor", {}}}}};
}

Plan buzzerSounding(const Setting& s) {
  return {"Sound a buzzer",
          "Wire a buzzer across a " + formatVolts(s.volts) + " battery so it sounds (at least " +
              formatAmps(BUZZER_SOUNDING_AMPS) + " through it).",
          {{"The buzzer sounds", {}, {expect("buzzer", 1, "current", ">=", BUZZER_SOUNDING_AMPS, "Buzzer current (A)")}}},
          {{{"buzzer", {}}}}};
}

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
      {"led-resistor", ledsLit,
       {{"led"}, {"light"}, {"bright"}, {"glow"}, {"resistor"}, {"safe"}, {"parallel"}, {"both"}, {"same time", 2},
        {"at once", 2}, {"side by side", 2}},
       nullptr},
      {"voltage-divider", voltageDivider, {{"divider", 2}, {"divide"}, {"half"}, {"voltage"}, {"v"}, {"volt"}}, nullptr},
      {"switch-led", switchLed,
       {{"switch", 2}, {"button", 2}, {"pushbutton", 2}, {"press"}, {"held"}, {"hold"}, {"toggle", 2}, {"only while", 2}},
       hasSwitch},
      {"sensor-divider", sensorDivider,
       {{"sensor", 2}, {"photoresistor", 4}, {"ldr", 4}, {"light level", 2}, {"temperature", 2}, {"thermistor", 4},
        {"read"}, {"measure"}, {"knob", 2}, {"potentiometer", 4}},
       hasSensor},
      {"dim-led", dimLed, {{"dim", 3}, {"dimmer", 3}, {"dimly", 3}, {"softly", 2}, {"faint", 2}, {"less bright", 3}}, nullptr},
      {"motor-running", motorRunning, {{"motor", 3}, {"spin", 2}, {"turn"}, {"fan", 2}, {"rotate", 2}}, hasMotor},
      {"buzzer", buzzerSounding, {{"buzzer", 3}, {"beep", 2}, {"buzz", 2}, {"sound", 1}, {"noise", 1}, {"alarm", 1}},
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
  return {std::string(entry.name), Challenge{std::move(plan.title), describeGoal(goal, plan.task), std::move(plan.checks)},
          batteryLoops(volts, plan.loops)};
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
  // The parts already on the canvas tip the balance.
  for (size_t i = 0; i < templates().size(); ++i) {
    if (templates()[i].fits && templates()[i].fits(study)) score[i] += 0.5;
  }
  const size_t best = static_cast<size_t>(std::max_element(score.begin(), score.end()) - score.begin());
  return fill(templates()[best], goal, study);
}

}  // namespace vw
