// The library of challenge templates the assistant service fills in from a learner's goal and circuit.
#include "assist/challenge_templates.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

#include "assist/assistant_answers.h"
#include "assist/battery_loops.h"
#include "model/catalogue.h"

namespace vw {

namespace {

constexpr double LIT_AMPS = 0.005;      // an LED clearly lit
constexpr double SAFE_LED_AMPS = 0.025;  // and not overdriven
constexpr double DARK_AMPS = 0.0004;     // an LED that counts as off
constexpr double DIVIDER_TOLERANCE = 0.05;
constexpr size_t GOAL_QUOTE_BYTES = 200;  // the most of the learner's goal quoted in the challenge

constexpr std::string_view SWITCH_TYPES[] = {"pushbutton", "switch", "toggle", "rocker", "limitswitch",
                                             "reedswitch", "tiltswitch"};
constexpr std::string_view SENSOR_TYPES[] = {"photoresistor", "thermistor",  "forcesensor",  "soundsensor",
                                             "gassensor",     "potentiometer", "rheostat"};

// What a template fills in: the challenge's words and checks, and a solution made of
// loops, each running from the battery's + through its parts in order back to its -.
struct Plan {
  std::string title;
  std::string task;  // what to build, in a sentence or two
  std::vector<ChallengeCheck> checks;
  std::vector<std::vector<LoopPart>> loops;
};

// The setting a template is filled in for.
struct Setting {
  std::string goal;  // lower case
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

// A voltage the goal names ("2.5 V", "3.3v", "3 volts").
std::optional<double> goalVolts(const std::string& g) {
  for (size_t i = 0; i < g.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(g[i])) || (i > 0 && (std::isdigit(static_cast<unsigned char>(g[i - 1])) || g[i - 1] == '.'))) continue;
    double v = 0;
    const auto [end, ec] = std::from_chars(g.data() + i, g.data() + g.size(), v);
    if (ec != std::errc()) continue;
    size_t k = static_cast<size_t>(end - g.data());
    while (k < g.size() && g[k] == ' ') ++k;
    if (k < g.size() && g[k] == 'v' && std::isfinite(v)) return v;
  }
  return std::nullopt;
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

bool mentions(const std::string& goal, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return goal.find(w) != std::string::npos; });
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

Plan ledResistor(const Setting& s) {
  const auto choice = chooseLedResistor(s.volts, "red");
  return {"Light an LED safely",
          "Power an LED from a " + formatVolts(s.volts) + " battery through a resistor, so it is clearly lit without "
          "too much current (between 5 and 25 mA).",
          {{"The LED is lit, but not overdriven", {},
            within("led", 1, "current", LIT_AMPS, SAFE_LED_AMPS, "LED current at least 5 mA (A)",
                   "LED current at most 25 mA (A)")},
           {"A resistor takes up the extra voltage", {},
            {expect("resistor", 1, "voltage", ">=", 0.5, "Voltage across the resistor (V)")}}},
          {{{"resistor", {{"resistance", choice->ohms}}}, redLed()}}};
}

Plan voltageDivider(const Setting& s) {
  const double volts = s.volts;
  double target = volts / 2;
  if (const auto v = goalVolts(s.goal); v && *v > 0.05 * volts && *v < 0.95 * volts) target = *v;
  target = std::round(target * 100) / 100;
  const double top = 10000, bottom = top * target / (volts - target);
  return {"Build a voltage divider",
          "Use two resistors in series across a " + formatVolts(volts) + " battery so that the second resistor has " +
              formatVolts(target) + " across it (within 5%).",
          {{"The second resistor gets " + formatVolts(target), {},
            within("resistor", 2, "voltage", target * (1 - DIVIDER_TOLERANCE), target * (1 + DIVIDER_TOLERANCE),
                   "Voltage across resistor 2 (V)", "Voltage across resistor 2 (V)")},
           {"The first resistor takes the rest", {},
            {expect("resistor", 1, "voltage", ">=", (volts - target) * (1 - DIVIDER_TOLERANCE),
                    "Voltage across resistor 1 (V)")}}},
          {{{"resistor", {{"resistance", top}}}, {"resistor", {{"resistance", bottom}}}}}};
}

Plan parallelLeds(const Setting& s) {
  const auto choice = chooseLedResistor(s.volts, "red");
  const LoopPart resistor{"resistor", {{"resistance", choice->ohms}}};
  return {"Two LEDs in parallel",
          "Light two LEDs side by side (in parallel) from a " + formatVolts(s.volts) + " battery, each with its own "
          "resistor, so both glow at full brightness.",
          {{"Both LEDs are lit", {},
            {expect("led", 1, "current", ">=", LIT_AMPS, "LED 1 current (A)"),
             expect("led", 2, "current", ">=", LIT_AMPS, "LED 2 current (A)")}},
           {"The battery feeds both branches", {},
            {expect("battery", 1, "current", ">=", 2 * LIT_AMPS, "Battery current (A)")}}},
          {{resistor, redLed()}, {resistor, {"led", {{"color", std::string("green")}}}}}};
}

Plan switchLed(const Setting& s) {
  const auto choice = chooseLedResistor(s.volts, "red");
  const auto present = firstPresent(s.study, SWITCH_TYPES);
  const std::string_view type = present ? *present : mentions(s.goal, {"switch"}) && !mentions(s.goal, {"button"}) ? "switch" : "pushbutton";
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
  if (!firstPresent(s.study, SENSOR_TYPES)) {
    if (mentions(s.goal, {"temperature", "therm", "heat"})) type = "thermistor";
    if (mentions(s.goal, {"force", "press", "flex"})) type = "forcesensor";
    if (mentions(s.goal, {"knob", "potentiometer"})) type = "potentiometer";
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

bool hasSwitch(const CircuitStudy& study) { return firstPresent(study, SWITCH_TYPES).has_value(); }
bool hasSensor(const CircuitStudy& study) { return firstPresent(study, SENSOR_TYPES).has_value(); }
bool hasTwoLeds(const CircuitStudy& study) {
  return std::count_if(study.parts().begin(), study.parts().end(), [](const auto& p) { return p->type == "led"; }) >= 2;
}

struct TemplateEntry {
  std::string_view name;
  Plan (*plan)(const Setting&);
  std::vector<std::string_view> words;  // goal words that point at the template
  bool (*fits)(const CircuitStudy&);     // parts on the canvas that point at it, or none
};

const std::vector<TemplateEntry>& templates() {
  static const std::vector<TemplateEntry> TABLE = {
      {"led-resistor", ledResistor, {"led", "light", "bright", "glow", "resistor", "safe"}, nullptr},
      {"voltage-divider", voltageDivider, {"divider", "divide", "half", "voltage", " v ", "volt"}, nullptr},
      {"parallel-leds", parallelLeds, {"parallel", "series", "two led", "both", "2 led", "side by side"}, hasTwoLeds},
      {"switch-led", switchLed, {"switch", "button", "press", "held", "hold", "toggle", "only while", "logic"}, hasSwitch},
      {"sensor-divider", sensorDivider, {"sensor", "light level", "temperature", "photo", "read", "thermistor", "measure", "knob"}, hasSensor},
  };
  return TABLE;
}

// Fills a template in: its plan for the setting, the battery and the loops of its solution.
FilledChallenge fill(const TemplateEntry& entry, std::string_view goal, const CircuitStudy& study) {
  const Setting setting{lowercased(goal), study, supplyFor(study)};
  Plan plan = entry.plan(setting);
  return {std::string(entry.name), Challenge{std::move(plan.title), describeGoal(goal, plan.task), std::move(plan.checks)},
          batteryLoops(setting.volts, plan.loops)};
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
  const std::string g = " " + lowercased(goal) + " ";
  std::vector<double> score(templates().size(), 0);
  for (size_t i = 0; i < templates().size(); ++i) {
    const TemplateEntry& t = templates()[i];
    for (const auto word : t.words) score[i] += g.find(word) != std::string::npos ? 1 : 0;
    // The parts already on the canvas tip the balance.
    if (t.fits && t.fits(study)) score[i] += 0.5;
  }
  const size_t best = static_cast<size_t>(std::max_element(score.begin(), score.end()) - score.begin());
  return fill(templates()[best], goal, study);
}

}  // namespace vw
