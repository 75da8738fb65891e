// The library of challenge templates the assistant service fills in from a learner's goal and circuit.
#include "assist/challenge_templates.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

#include "assist/assistant_answers.h"
#include "model/catalogue.h"
#include "model/geometry.h"

namespace vw {

namespace {

constexpr double LIT_AMPS = 0.005;      // an LED clearly lit
constexpr double SAFE_LED_AMPS = 0.025;  // and not overdriven
constexpr double DARK_AMPS = 0.0004;     // an LED that counts as off
constexpr double DIVIDER_TOLERANCE = 0.05;

constexpr std::string_view SWITCH_TYPES[] = {"pushbutton", "switch", "toggle", "rocker", "limitswitch",
                                             "reedswitch", "tiltswitch"};
constexpr std::string_view SENSOR_TYPES[] = {"photoresistor", "thermistor",  "forcesensor",  "soundsensor",
                                             "gassensor",     "potentiometer", "rheostat"};

// Builds a solution circuit part by part.
class Builder {
 public:
  size_t add(std::string_view type, std::initializer_list<std::pair<std::string_view, PropertyValue>> props = {}) {
    Component c = createComponent(std::string(type) + "-" + std::to_string(parts_.size() + 1), type,
                                  120.0 * static_cast<double>(parts_.size()), 0, 0);
    for (const auto& [k, v] : props) c.properties.set(k, v);
    parts_.push_back(std::make_shared<Component>(std::move(c)));
    return parts_.size() - 1;
  }
  void wire(size_t a, size_t ta, size_t b, size_t tb) {
    auto w = std::make_shared<Wire>();
    w->id = "w" + std::to_string(wires_.size() + 1);
    w->fromTerminal = parts_[a]->terminals[ta].id;
    w->toTerminal = parts_[b]->terminals[tb].id;
    wires_.push_back(std::move(w));
  }
  Circuit build() const { return Circuit(ComponentList(parts_.begin(), parts_.end()), WireList(wires_)); }

 private:
  std::vector<std::shared_ptr<Component>> parts_;
  WireList wires_;
};

Expectation expect(std::string_view type, double occurrence, std::string metric, std::string comparator, double threshold,
                   std::string description) {
  return Expectation{ComponentRef{std::string(type), occurrence}, std::move(metric), std::move(comparator), threshold,
                     std::move(description)};
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// A voltage the goal names ("2.5 V", "3.3v", "3 volts").
std::optional<double> goalVolts(std::string_view goal) {
  const std::string g = lowered(goal);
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

std::string goalText(std::string_view goal, const std::string& fallback) {
  std::string g(goal.substr(0, std::min<size_t>(goal.size(), 200)));
  return g.empty() ? fallback : g + ". " + fallback;
}

FilledChallenge ledResistor(std::string_view goal, const CircuitStudy& study) {
  const double volts = supplyFor(study);
  const auto choice = chooseLedResistor(volts, "red");
  Builder b;
  const size_t bat = b.add("battery", {{"voltage", volts}});
  const size_t r = b.add("resistor", {{"resistance", choice->ohms}});
  const size_t led = b.add("led", {{"color", std::string("red")}});
  b.wire(bat, 1, r, 0);
  b.wire(r, 1, led, 0);
  b.wire(led, 1, bat, 0);

  Challenge c;
  c.title = "Light an LED safely";
  c.goal = goalText(goal, "Power an LED from a " + formatVolts(volts) + " battery through a resistor, so it glows "
                          "brightly without too much current (between 5 and 25 mA).");
  c.checks.push_back({"The LED is lit, but not overdriven", {},
                      {expect("led", 1, "current", ">=", LIT_AMPS, "LED current at least 5 mA (A)"),
                       expect("led", 1, "current", "<=", SAFE_LED_AMPS, "LED current at most 25 mA (A)")}});
  c.checks.push_back({"A resistor takes up the extra voltage", {},
                      {expect("resistor", 1, "voltage", ">=", 0.5, "Voltage across the resistor (V)")}});
  return {"led-resistor", std::move(c), b.build()};
}

FilledChallenge voltageDivider(std::string_view goal, const CircuitStudy& study) {
  const double volts = supplyFor(study);
  double target = volts / 2;
  if (const auto v = goalVolts(goal); v && *v > 0.05 * volts && *v < 0.95 * volts) target = *v;
  target = std::round(target * 100) / 100;
  const double top = 10000, bottom = top * target / (volts - target);
  Builder b;
  const size_t bat = b.add("battery", {{"voltage", volts}});
  const size_t r1 = b.add("resistor", {{"resistance", top}});
  const size_t r2 = b.add("resistor", {{"resistance", bottom}});
  b.wire(bat, 1, r1, 0);
  b.wire(r1, 1, r2, 0);
  b.wire(r2, 1, bat, 0);

  Challenge c;
  c.title = "Build a voltage divider";
  c.goal = goalText(goal, "Use two resistors in series across a " + formatVolts(volts) + " battery so that the second "
                          "resistor has " + formatVolts(target) + " across it (within 5%).");
  c.checks.push_back({"The second resistor gets " + formatVolts(target), {},
                      {expect("resistor", 2, "voltage", ">=", target * (1 - DIVIDER_TOLERANCE), "Voltage across resistor 2 (V)"),
                       expect("resistor", 2, "voltage", "<=", target * (1 + DIVIDER_TOLERANCE), "Voltage across resistor 2 (V)")}});
  c.checks.push_back({"The first resistor takes the rest", {},
                      {expect("resistor", 1, "voltage", ">=", (volts - target) * (1 - DIVIDER_TOLERANCE),
                              "Voltage across resistor 1 (V)")}});
  return {"voltage-divider", std::move(c), b.build()};
}

FilledChallenge parallelLeds(std::string_view goal, const CircuitStudy& study) {
  const double volts = supplyFor(study);
  const auto choice = chooseLedResistor(volts, "red");
  Builder b;
  const size_t bat = b.add("battery", {{"voltage", volts}});
  for (int k = 0; k < 2; ++k) {
    const size_t r = b.add("resistor", {{"resistance", choice->ohms}});
    const size_t led = b.add("led", {{"color", std::string(k == 0 ? "red" : "green")}});
    b.wire(bat, 1, r, 0);
    b.wire(r, 1, led, 0);
    b.wire(led, 1, bat, 0);
  }
  Challenge c;
  c.title = "Two LEDs in parallel";
  c.goal = goalText(goal, "Light two LEDs side by side (in parallel) from a " + formatVolts(volts) + " battery, each "
                          "with its own resistor, so both glow at full brightness.");
  c.checks.push_back({"Both LEDs are lit", {},
                      {expect("led", 1, "current", ">=", LIT_AMPS, "LED 1 current (A)"),
                       expect("led", 2, "current", ">=", LIT_AMPS, "LED 2 current (A)")}});
  c.checks.push_back({"The battery feeds both branches", {},
                      {expect("battery", 1, "current", ">=", 2 * LIT_AMPS, "Battery current (A)")}});
  return {"parallel-leds", std::move(c), b.build()};
}

FilledChallenge switchLed(std::string_view goal, const CircuitStudy& study) {
  const double volts = supplyFor(study);
  const auto choice = chooseLedResistor(volts, "red");
  const std::string g = lowered(goal);
  std::string_view type = firstPresent(study, SWITCH_TYPES).value_or("pushbutton");
  if (!firstPresent(study, SWITCH_TYPES) && g.find("switch") != std::string::npos && g.find("button") == std::string::npos) {
    type = "switch";
  }
  Builder b;
  const size_t bat = b.add("battery", {{"voltage", volts}});
  const size_t sw = b.add(type);
  const size_t r = b.add("resistor", {{"resistance", choice->ohms}});
  const size_t led = b.add("led", {{"color", std::string("red")}});
  b.wire(bat, 1, sw, 0);
  b.wire(sw, 1, r, 0);
  b.wire(r, 1, led, 0);
  b.wire(led, 1, bat, 0);

  const std::string label(componentLabelOrType(type));
  Challenge c;
  c.title = "Switch an LED with a " + label;
  c.goal = goalText(goal, "Wire a " + label + " so the LED lights only while it is closed (" + formatVolts(volts) +
                          " battery, with a resistor for the LED).");
  c.checks.push_back({"Closed: the LED lights", {{ComponentRef{std::string(type), 1}, true}},
                      {expect("led", 1, "current", ">=", LIT_AMPS, "LED current with the " + label + " closed (A)")}});
  c.checks.push_back({"Open: the LED is dark", {{ComponentRef{std::string(type), 1}, false}},
                      {expect("led", 1, "current", "<", DARK_AMPS, "LED current with the " + label + " open (A)")}});
  return {"switch-led", std::move(c), b.build()};
}

FilledChallenge sensorDivider(std::string_view goal, const CircuitStudy& study) {
  const double volts = supplyFor(study);
  const std::string g = lowered(goal);
  std::string_view type = firstPresent(study, SENSOR_TYPES).value_or("photoresistor");
  if (!firstPresent(study, SENSOR_TYPES)) {
    if (g.find("temperature") != std::string::npos || g.find("therm") != std::string::npos || g.find("heat") != std::string::npos) type = "thermistor";
    if (g.find("force") != std::string::npos || g.find("press") != std::string::npos || g.find("flex") != std::string::npos) type = "forcesensor";
    if (g.find("knob") != std::string::npos || g.find("potentiometer") != std::string::npos) type = "potentiometer";
  }
  const double sensorOhms = getDefaultProperties(type).number("resistance").value_or(5000);
  Builder b;
  const size_t bat = b.add("battery", {{"voltage", volts}});
  const size_t sensor = b.add(type);
  const size_t r = b.add("resistor", {{"resistance", sensorOhms}});
  b.wire(bat, 1, sensor, 0);
  b.wire(sensor, 1, r, 0);
  b.wire(r, 1, bat, 0);

  const std::string label(componentLabelOrType(type));
  Challenge c;
  c.title = "Read a " + label;
  c.goal = goalText(goal, "Put the " + label + " in series with a fixed resistor across a " + formatVolts(volts) +
                          " battery, so the point between them sits between 20% and 80% of the supply: a voltage an "
                          "ESP32 could read with analogRead.");
  c.checks.push_back({"Current flows through the " + label, {},
                      {expect(type, 1, "current", ">", 0.00001, label + " current (A)")}});
  c.checks.push_back({"The reading is in a useful range", {},
                      {expect("resistor", 1, "voltage", ">=", 0.2 * volts, "Voltage across the fixed resistor (V)"),
                       expect("resistor", 1, "voltage", "<=", 0.8 * volts, "Voltage across the fixed resistor (V)")}});
  return {"sensor-divider", std::move(c), b.build()};
}

using Filler = FilledChallenge (*)(std::string_view, const CircuitStudy&);

struct TemplateEntry {
  std::string_view name;
  Filler fill;
  std::vector<std::string_view> words;  // goal words that point at the template
};

const std::vector<TemplateEntry>& templates() {
  static const std::vector<TemplateEntry> TABLE = {
      {"led-resistor", ledResistor, {"led", "light", "bright", "glow", "resistor", "safe"}},
      {"voltage-divider", voltageDivider, {"divider", "divide", "half", "voltage", " v ", "volt"}},
      {"parallel-leds", parallelLeds, {"parallel", "series", "two led", "both", "2 led", "side by side"}},
      {"switch-led", switchLed, {"switch", "button", "press", "held", "hold", "toggle", "only while", "logic"}},
      {"sensor-divider", sensorDivider, {"sensor", "light level", "temperature", "photo", "read", "thermistor", "measure", "knob"}},
  };
  return TABLE;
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
    if (t.name == name) return t.fill(goal, study);
  }
  return templates().front().fill(goal, study);
}

FilledChallenge generateChallenge(std::string_view goal, const CircuitStudy& study) {
  const std::string g = " " + lowered(goal) + " ";
  std::vector<double> score(templates().size(), 0);
  for (size_t i = 0; i < templates().size(); ++i) {
    for (const auto word : templates()[i].words) score[i] += g.find(word) != std::string::npos ? 1 : 0;
  }
  // The parts already on the canvas tip the balance.
  if (firstPresent(study, SWITCH_TYPES)) score[3] += 0.5;
  if (firstPresent(study, SENSOR_TYPES)) score[4] += 0.5;
  size_t leds = 0;
  for (const auto& p : study.parts()) leds += p->type == "led" ? 1 : 0;
  if (leds >= 2) score[2] += 0.5;
  const size_t best = static_cast<size_t>(std::max_element(score.begin(), score.end()) - score.begin());
  return templates()[best].fill(goal, study);
}

}  // namespace vw
