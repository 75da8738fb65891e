// Rule-based answers of the assistant service: chat, finding explanations and narration, from the solved circuit.
#include "assist/assistant_answers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "analysis/ratings.h"
#include "assist/battery_loops.h"
#include "model/catalogue.h"

namespace vw {

namespace {

bool has(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

template <class... W>
bool hasAny(const std::string& text, W... words) {
  return (has(text, words) || ...);
}

constexpr std::string_view CAPABILITIES =
    "I can help with questions like:\n"
    "- Why is my LED not lighting? Why did a part break?\n"
    "- What is the current through the LED? What is the voltage across the resistor?\n"
    "- Which resistor does my LED need?\n"
    "- What does my circuit do?\n"
    "- How do I wire an OLED, an ultrasonic sensor, an RGB LED, a pushbutton or a sensor?\n"
    "- How do I use digitalWrite, analogWrite, delay, if, for or Serial.println in a sketch?";

// --- What parts do and how to wire them ---

struct Topic {
  std::array<std::string_view, 4> words;  // any of them names the topic; empty entries are unused
  std::string_view text;
};

constexpr Topic PART_TOPICS[] = {
    {{"oled", "display", "screen", ""},
     "The 0.96\" OLED is a small 128 x 64 pixel screen. Wire GND to the ESP32's GND, VCC to 3V3, SCL to SCL and SDA "
     "to SDA. In the sketch, draw with display.clearDisplay(), display.setCursor(x, y), display.println(\"Hi\") and "
     "then display.display() to show it."},
    {{"ultrasonic", "distance sensor", "hc-sr04", "range sensor"},
     "The ultrasonic sensor measures distance with sound echoes. Wire VCC to 5V, GND to GND, TRIG and ECHO to two "
     "ESP32 pins. The sketch sends a short HIGH pulse on TRIG, then times the echo with pulseIn(ECHO, HIGH); the "
     "distance in cm is about duration / 58. You can set the simulated distance on the part."},
    {{"rgb", "", "", ""},
     "An RGB LED is three LEDs in one: red, green and blue, with a shared GND pin. Wire GND to the ESP32's GND and R, "
     "G and B each to its own pin (through a resistor on a real board). Mix colours with analogWrite(pin, 0..255) on "
     "each colour."},
    {{"pushbutton", "push button", "button", ""},
     "A pushbutton only conducts while it is held. Put it in series with what it should switch: battery +, button, "
     "resistor, LED, back to battery -. Click it on the canvas to press it. On an ESP32, wire it between a pin and "
     "GND and read it with digitalRead."},
    {{"switch", "toggle", "rocker", ""},
     "A switch opens or closes the loop. Put it in series with the parts it controls; when it is open no current "
     "flows. Click it on the canvas to flip it."},
    {{"potentiometer", "pot ", "knob", "rheostat"},
     "A potentiometer is a resistor you can turn. In series it dims an LED; as a voltage divider (ends to + and -, "
     "middle to an input) it gives a voltage you can read with analogRead. Keep an LED's series resistance between "
     "110 and 400 ohms."},
    {{"photoresistor", "ldr", "light sensor", "thermistor"},
     "Sensors like the photoresistor or thermistor change their resistance with light or heat. Put one in series "
     "with a fixed resistor between + and - (a voltage divider) and read the middle point with analogRead: the "
     "voltage there changes as the sensor does."},
    {{"sensor", "", "", ""},
     "Resistive sensors (light, heat, force, sound, gas) change their resistance. Wire the sensor and a fixed "
     "resistor in series across the supply and read the voltage between them with analogRead on an ESP32 pin."},
    {{"buzzer", "motor", "bulb", "lamp"},
     "Buzzers, motors and bulbs are loads: wire them between + and - of a supply, with a switch in series if you want "
     "to turn them on and off. They need more current than an LED."},
    {{"esp32", "microcontroller", "board", ""},
     "The ESP32 runs your sketch. Its D pins can drive parts (pinMode OUTPUT, then digitalWrite HIGH gives 3.3 V) "
     "or read them. Always wire the part's other end back to the board's GND so current can return."},
    {{"resistor", "", "", ""},
     "A resistor limits current: current = voltage / resistance. Every LED needs one in series; for an LED the "
     "simulator accepts 110 to 400 ohms."},
    {{"led", "", "", ""},
     "An LED lights when current flows from its anode (terminal 0, the long leg) to its cathode. It needs a resistor "
     "in series, or it draws too much current and breaks."},
    {{"battery", "solar", "", ""},
     "A battery keeps a fixed voltage between its + (terminal 1) and - ends. Current flows out of +, through your "
     "parts, and back into -. Never wire + straight to -: that is a short circuit."},
};

constexpr Topic SKETCH_TOPICS[] = {
    {{"pinmode", "", "", ""},
     "pinMode(D13, OUTPUT); in setup() makes a pin an output. Do it before the first digitalWrite or analogWrite on "
     "that pin. Use INPUT (or INPUT_PULLUP) for pins you read."},
    {{"digitalwrite", "", "", ""},
     "digitalWrite(D13, HIGH); turns a pin on (3.3 V), digitalWrite(D13, LOW); turns it off. Call pinMode(D13, OUTPUT) "
     "in setup() first."},
    {{"analogwrite", "pwm", "brightness", "dim"},
     "analogWrite(pin, value); sets a brightness from 0 (off) to 255 (full on). Values outside 0-255 are a mistake."},
    {{"digitalread", "", "", ""},
     "digitalRead(pin) gives HIGH or LOW. For a button: pinMode(D4, INPUT_PULLUP); then if (digitalRead(D4) == LOW) "
     "{ ... } runs while the button (wired from D4 to GND) is pressed."},
    {{"analogread", "", "", ""},
     "analogRead(A0) gives a number from the voltage on the pin. Wire a sensor and a resistor as a divider and "
     "connect the middle to the pin."},
    {{"delay", "millis", "wait", "blink"},
     "delay(1000); pauses the sketch for 1000 ms (one second). To blink: digitalWrite(pin, HIGH); delay(500); "
     "digitalWrite(pin, LOW); delay(500); inside loop(). millis() gives the time since start, for timing without "
     "stopping."},
    {{"serial", "print", "", ""},
     "Serial.begin(115200); in setup(), then Serial.println(\"Hello\"); prints a line to the Serial Monitor."},
    {{"for loop", "for (", "for(", "repeat"},
     "for (int i = 0; i < 10; i++) { ... } runs the block 10 times, with i going 0, 1, ... 9."},
    {{"if ", "if(", "else", "condition"},
     "if (value > 500) { ... } else { ... } runs the first block when the condition is true, the other one when not."},
    {{"loop()", "setup()", "setup", "loop"},
     "setup() runs once at the start; loop() then runs again and again. Put pinMode and Serial.begin in setup, and the "
     "repeating work in loop."},
    {{"variable", "int ", "", ""},
     "A variable keeps a value: int count = 0; then count = count + 1; or count++. Declare it outside the functions "
     "to keep it between loop() runs."},
};

std::optional<std::string_view> findTopic(const std::string& q, const auto& topics) {
  for (const auto& topic : topics) {
    for (const auto word : topic.words) {
      if (!word.empty() && has(q, word)) return topic.text;
    }
  }
  return std::nullopt;
}

// --- The parts a question names ---

// Parts named in the question: by id, else by type label or identifier.
std::vector<size_t> namedParts(const std::string& q, const CircuitStudy& study) {
  std::vector<size_t> byId, byType;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const Component& c = *study.parts()[i];
    if (c.id.size() >= 2 && has(q, lowercased(c.id))) byId.push_back(i);
  }
  if (!byId.empty()) return byId;
  // The most specific match wins: "rgb led" names the RGB LED, not the LED.
  size_t bestLength = 0;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const Component& c = *study.parts()[i];
    for (const std::string& word : {lowercased(componentLabelOrType(c.type)), lowercased(c.type)}) {
      if (word.empty() || !has(q, word)) continue;
      if (word.size() > bestLength) {
        bestLength = word.size();
        byType.clear();
      }
      if (word.size() == bestLength && (byType.empty() || byType.back() != i)) byType.push_back(i);
    }
  }
  return byType;
}

std::vector<size_t> partsOfType(const CircuitStudy& study, std::string_view type) {
  std::vector<size_t> out;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    if (study.parts()[i]->type == type) out.push_back(i);
  }
  return out;
}

bool onEsp32Pin(const CircuitStudy& study, size_t part) {
  for (size_t t = 0; t < study.graph.terminalCount(part); ++t) {
    const int node = study.graph.node(part, t);
    for (size_t j = 0; j < study.parts().size(); ++j) {
      if (study.parts()[j]->type != "esp32") continue;
      for (const int n : study.graph.nodesOf(j)) {
        if (n == node) return true;
      }
    }
  }
  return false;
}

// --- Why an LED is dark, why a part broke ---

std::string whyLed(const CircuitStudy& study, size_t led) {
  const Component& c = *study.parts()[led];
  const std::string name = partName(study, led);
  const double amps = currentThrough(study, led);
  if (isRunning(c, amps)) {
    std::string s = capitalized(name) + " is on, with " + formatAmps(amps) + " through it.";
    if (amps > 0.03) s += " That is a lot for an LED (about 15 mA is plenty): add or raise its series resistor.";
    return s;
  }
  std::string s = capitalized(name) + " is dark (" + formatAmps(amps) + "). ";
  // Broken parts and open switches leave nodes floating, so they come before the solver's complaint.
  if (study.solve.isBroken(c.id)) return s + "It is out of its safe range and counts as broken.";
  for (size_t i = 0; i < study.parts().size(); ++i) {
    if (study.solve.isBroken(study.parts()[i]->id)) {
      return s + capitalized(partName(study, i)) + " is outside its valid range, so the simulator treats it as a broken "
             "(open) part and the loop is cut. For a resistor in series with an LED, use 110 to 400 ohms, e.g. 220.";
    }
  }
  for (size_t t = 0; t < study.graph.terminalCount(led); ++t) {
    if (neighboursOf(study, led, t) == 0) return s + "One of its legs isn't wired to anything, so no current can flow. Wire both legs into the loop.";
  }
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const Component& p = *study.parts()[i];
    if (isClosedBased(p.type) && !p.properties.boolean("closed").value_or(false)) {
      return s + capitalized(partName(study, i)) + " is open, which breaks the loop. Close it (click it) and the LED "
             "should light.";
    }
  }
  if (!supplyVolts(study) && partsOfType(study, "currentsource").empty()) {
    if (onEsp32Pin(study, led) || !partsOfType(study, "esp32").empty()) {
      return s + "It is wired to the ESP32, so it lights only when the sketch drives its pin HIGH (pinMode(pin, OUTPUT), "
             "then digitalWrite(pin, HIGH)), with its other leg to GND.";
    }
    return s + "There is no battery in the circuit. Add one and wire it in a loop with the LED and a resistor.";
  }
  // Solved here without a sketch, an LED on a board's pin carries nothing.
  if (study.solve.converged && onEsp32Pin(study, led)) {
    return s + "Part of it hangs on ESP32 pins, which only carry a voltage while the sketch runs, so I can't solve it "
           "from here. Check that the sketch sets the LED's pin as an OUTPUT and writes it HIGH, and that the LED's "
           "other leg goes back to GND through a resistor.";
  }
  if (!study.solve.converged) return s + "The simulator can't solve the circuit: " + solveFailureText(study);
  const auto anode = terminalVoltage(study, led, 0), cathode = terminalVoltage(study, led, 1);
  if (anode && cathode && *cathode - *anode > 0.5) {
    return s + "It is in backwards: its cathode is at the higher voltage. Turn it around so the anode (terminal 0) "
           "faces the battery's +.";
  }
  return s + "Current needs a complete loop: battery +, resistor, LED anode, LED cathode, back to battery -. "
         "Something in that loop is missing.";
}

std::string whyBroken(const CircuitStudy& study) {
  std::string out;
  const IdSet series = findLedSeriesResistorIds(study.graph);
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const Component& c = *study.parts()[i];
    if (!study.solve.isBroken(c.id)) continue;
    const double ohms = c.properties.number("resistance").value_or(0);
    out += capitalized(partName(study, i)) + " is set to " + formatOhms(ohms);
    if (const auto range = getEffectiveRange(c, series)) {
      out += ", but it only works between " + formatOhms(range->min) + " and " + formatOhms(range->max);
      if (series.count(c.id)) out += " when it is in series with an LED";
    }
    out += ", so the simulator treats it as broken (like a cut wire). Set it to a value in range.\n";
  }
  for (const auto& f : study.findings) {
    if (f.id.rfind("short-", 0) == 0) out += "A battery is short-circuited: a wire joins its + and - directly. Remove that wire.\n";
  }
  if (out.empty()) return "";
  out.pop_back();
  return out;
}

std::string answerWhy(const std::string& q, const CircuitStudy& study) {
  const auto named = namedParts(q, study);
  std::vector<size_t> leds;
  for (const size_t i : named) {
    if (study.parts()[i]->type == "led") leds.push_back(i);
  }
  if (leds.empty() && (hasAny(q, "led", "light", "dark", "glow", "bright"))) leds = partsOfType(study, "led");
  const std::string broken = whyBroken(study);
  if (hasAny(q, "broke", "burn", "damage", "blown", "fried") && !broken.empty()) return broken;
  if (has(q, "led") && !has(q, "rgb") && partsOfType(study, "led").empty()) {
    return "I don't see an LED in this circuit. " + describeCircuit(study);
  }
  if (!leds.empty()) {
    std::string out;
    for (size_t k = 0; k < leds.size() && k < 4; ++k) out += (k ? "\n" : "") + whyLed(study, leds[k]);
    return out;
  }
  if (!broken.empty()) return broken;
  if (!study.findings.empty()) return explainFindings(briefFindings(study.findings), study);
  return describeCircuit(study);
}

// --- Numbers ---

std::string answerNumbers(const std::string& q, const CircuitStudy& study) {
  if (!study.solve.converged) return "The simulator can't solve this circuit right now: " + solveFailureText(study);
  const bool wantsVolts = hasAny(q, "voltage", "volts", "volt ");
  const bool wantsAmps = hasAny(q, "current", "amps", "amp ", "milliamp", "ma ");
  std::vector<size_t> named = namedParts(q, study);
  if (named.empty()) {
    for (size_t i = 0; i < study.parts().size() && named.size() < 8; ++i) {
      if (solverFamilyOf(study.parts()[i]->type) != SolverFamily::None && study.graph.terminalCount(i) >= 2) named.push_back(i);
    }
  }
  if (named.empty()) return "There are no parts that carry current in this circuit yet.";
  std::string out;
  bool onSilentPin = false;
  for (size_t k = 0; k < named.size() && k < 8; ++k) {
    const size_t i = named[k];
    if (k) out += "\n";
    if (onEsp32Pin(study, i) && currentThrough(study, i) == 0) onSilentPin = true;
    out += capitalized(partName(study, i)) + " has ";
    if (!wantsVolts || wantsAmps) out += formatAmps(currentThrough(study, i)) + " flowing through it";
    if (wantsVolts && wantsAmps) out += " and ";
    if (wantsVolts) out += formatVolts(voltageAcross(study, i)) + " across it";
    out += ".";
  }
  // Solved here without a sketch, a board pin drives nothing: say so rather than give 0 as the reading.
  if (onSilentPin) {
    out += "\nThat is with no sketch running: parts on ESP32 pins carry current only while the sketch drives "
           "the pins, so look at the canvas for their live values.";
  }
  return out;
}

// --- The series resistor of an LED ---

std::string answerLedResistor(const std::string& q, const CircuitStudy& study) {
  std::string color = "red";
  const auto leds = partsOfType(study, "led");
  if (!leds.empty()) {
    if (const std::string* c = study.parts()[leds.front()]->properties.text("color")) color = *c;
  }
  for (const auto c : LED_COLORS) {
    if (has(q, c)) color = std::string(c);
  }
  double supply = 5;
  std::string supplyWords = "a 5 V supply (I found no battery, so I assumed 5 V)";
  if (!leds.empty() && onEsp32Pin(study, leds.front()) && !supplyVolts(study)) {
    supply = 3.3;
    supplyWords = "an ESP32 pin (3.3 V)";
  } else if (const auto v = supplyVolts(study); v && *v > 0) {
    supply = *v;
    supplyWords = "your " + formatVolts(supply) + " supply";
  }
  const auto choice = chooseLedResistor(supply, color);
  if (!choice) {
    return "A " + color + " LED needs about " + formatVolts(ledForwardVoltsOrRed(color)) + " to light, more than " +
           supplyWords + " gives. Use a higher supply voltage.";
  }
  std::string out = "Use a " + formatOhms(choice->ohms) + " resistor in series with the " + color + " LED on " +
                    supplyWords + ". The LED drops about " + formatVolts(choice->forwardVolts) + ", and (" +
                    formatVolts(supply) + " - " + formatVolts(choice->forwardVolts) + ") / " +
                    formatAmps(LED_TARGET_AMPS) + " = " + formatOhms(choice->exactOhms) + "; " +
                    formatOhms(choice->ohms) + " is the nearest common value that stays in the simulator's " +
                    "110-400 ohm range. The LED then gets about " + formatAmps(choice->amps) + ".";
  if (choice->amps > 0.025) out += " That is still bright and warm: a lower supply voltage would be kinder to the LED.";
  return out;
}

bool isGreeting(const std::string& q) {
  return q == "hi" || q == "hello" || q == "hey" || q.rfind("hi ", 0) == 0 || q.rfind("hello", 0) == 0 ||
         q.rfind("hey ", 0) == 0 || has(q, "help");
}

// --- Finding explanations ---

std::string typeWords(std::string_view message) {
  const size_t space = message.find(' ');
  const std::string type(message.substr(0, space));
  return "The " + std::string(componentLabelOrType(type));
}

std::string explainOne(const std::string& message, const CircuitStudy& study) {
  const std::string m = lowercased(message);
  if (has(m, "singular matrix")) {
    return "The simulator can't solve the circuit: part of it floats (is not connected back to the rest) or a source "
           "is shorted. Fix: make sure every part is wired at both ends into a loop, and that no wire joins a battery's "
           "+ and - directly.";
  }
  if (has(m, "diode state did not converge")) {
    return "The LEDs or diodes keep flipping between on and off, so the simulator can't settle. Fix: add a resistor "
           "in series with each LED or diode.";
  }
  if (has(m, "out of its valid resistance range")) {
    std::string range;
    const size_t open = message.find("(valid range: ");
    if (open != std::string::npos) {
      const size_t close = message.find(')', open);
      range = message.substr(open + 14, close == std::string::npos ? std::string::npos : close - open - 14);
    }
    const size_t at = message.find(" at ");
    std::string value;
    if (at != std::string::npos) value = message.substr(at + 4, message.find_first_of(" (", at + 4) == std::string::npos ? std::string::npos : message.find(" (", at + 4) - at - 4);
    std::string s = typeWords(message) + " is set to " + value + ", outside the range it works in";
    if (!range.empty()) s += " (" + range + ")";
    s += ", so the simulator treats it as broken, like a cut wire. Fix: set its value inside that range";
    if (has(m, "110")) s += " - 220 ohms is a good choice for an LED's resistor";
    return s + ".";
  }
  if (has(m, "no power source")) {
    return "Nothing powers the circuit yet. Fix: add a battery (or a solar cell, current source or ESP32) and wire "
           "its + and - ends into your loop.";
  }
  if (has(m, "isn't wired to anything")) {
    return typeWords(message) + " is on the canvas but not connected. Fix: wire both ends into the circuit, or delete "
           "it if you don't need it.";
  }
  if (has(m, "has an unconnected terminal")) {
    const size_t open = message.find('(');
    const size_t close = message.rfind(" not wired)");
    std::string list = open != std::string::npos && close != std::string::npos && close > open
                           ? message.substr(open + 1, close - open - 1) : "one lead";
    if (message.rfind("esp32 ", 0) == 0) {
      return "The ESP32 has pins with nothing on them. That is fine: only the pins your circuit uses need wires, and "
             "each part you drive from a pin needs its other end back to the board's GND.";
    }
    return typeWords(message) + " has a loose end (" + list + "). Current only flows around a complete loop. Fix: wire " +
           (list == "one lead" ? std::string("its other lead") : list) + " to where it should go.";
  }
  if (has(m, "short-circuited")) {
    return typeWords(message) + "'s + and - are joined directly by a wire, so the current skips every other part - a "
           "real battery would get hot and drain fast. Fix: remove that wire and let the current go through your parts.";
  }
  if (has(m, "no current-limiting resistor")) {
    std::string s = "An LED is wired without a resistor in series, so nothing limits its current and it would burn out.";
    for (const size_t i : partsOfType(study, "led")) {
      const double amps = currentThrough(study, i);
      if (amps > 0.03) {
        s += " Right now " + partName(study, i) + " draws " + formatAmps(amps) + ".";
        break;
      }
    }
    std::string fix = "220 ohms";
    if (const auto v = supplyVolts(study)) {
      if (const auto choice = chooseLedResistor(*v, "red")) fix = formatOhms(choice->ohms);
    }
    return s + " Fix: put a resistor (" + fix + " works here) between the LED and the supply, with nothing else on "
           "the node between them.";
  }
  return "Have a look at this: " + message;
}

int severityRank(const std::string& severity) {
  if (severity == "error") return 0;
  if (severity == "warning") return 1;
  if (severity == "info") return 2;
  return 3;
}

// --- Narration ---

// One event in the narration's words. A part switching keeps its label and id
// apart: the id is named only when the batch switches several parts of one label.
struct EventWords {
  bool switched = false;
  std::string label, id, change;  // a part switching: "LED", "led-1", "turned on"
  std::string text;               // anything else: the clause
};

EventWords eventWords(const std::string& event) {
  for (const std::string_view change : {"turned on", "turned off"}) {
    const std::string suffix = " " + std::string(change) + ".";
    if (event.size() > suffix.size() && event.compare(event.size() - suffix.size(), suffix.size(), suffix) == 0) {
      EventWords w{true, event.substr(0, event.size() - suffix.size()), "", std::string(change), ""};
      const size_t paren = w.label.rfind(" (");
      if (paren != std::string::npos && w.label.back() == ')') {
        w.id = w.label.substr(paren + 2, w.label.size() - paren - 3);
        w.label.resize(paren);
      }
      return w;
    }
  }
  const auto clause = [](std::string text) { return EventWords{false, "", "", "", std::move(text)}; };
  if (event.rfind("New ", 0) == 0) {
    const size_t colon = event.find(": ");
    if (colon != std::string::npos) return clause("a new " + event.substr(4, colon - 4) + ": " + event.substr(colon + 2));
  }
  if (event.rfind("Resolved: ", 0) == 0) return clause("fixed: " + event.substr(10));
  if (event.rfind("Circuit stopped solving", 0) == 0) return clause("the circuit" + event.substr(7));
  if (event.rfind("Circuit is solving again", 0) == 0) return clause("the circuit is solving again");
  return clause(event);
}

// Which of the summary's parts with the label the id is, counted from 1; nothing when it is not listed.
std::optional<size_t> occurrenceIn(std::string_view summary, const std::string& label, const std::string& id) {
  const std::string line = "\n- " + label + " (id ";
  size_t n = 0;
  for (size_t at = summary.find(line); at != std::string_view::npos; at = summary.find(line, at + 1)) {
    ++n;
    if (summary.substr(at + line.size(), id.size() + 1) == id + ")") return n;
  }
  return std::nullopt;
}

// "the second LED" for a part the summary lists, else "the LED {id}".
std::string nthPart(std::string_view summary, const std::string& label, const std::string& id) {
  static constexpr std::string_view ORDINALS[] = {"first", "second",  "third",  "fourth", "fifth",
                                                  "sixth", "seventh", "eighth", "ninth",  "tenth"};
  const auto n = occurrenceIn(summary, label, id);
  if (n && *n <= std::size(ORDINALS)) return "the " + std::string(ORDINALS[*n - 1]) + " " + label;
  if (n) return "the " + label + " number " + std::to_string(*n);
  return "the " + label + " " + id;
}

std::string withoutFullStop(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string sentence(std::string text) { return capitalized(withoutFullStop(std::move(text))) + "."; }

// The LED current the solver gives for the supply, the resistor and the LED in one loop.
double ledCurrentWith(double supplyVolts, double ohms, std::string_view color) {
  const Circuit loop = batteryLoops(supplyVolts, {{{"resistor", {{"resistance", ohms}}}, {"led", {{"color", std::string(color)}}}}});
  return std::fabs(solveCircuit(loop).branchCurrent(loop.components->back()->id).value_or(0));
}

}  // namespace

std::optional<LedResistorChoice> chooseLedResistor(double supplyVolts, std::string_view color) {
  // The E12 values that lie inside the LED series resistor range.
  static constexpr double COMMON[] = {120, 150, 180, 220, 270, 330, 390};
  LedResistorChoice choice;
  choice.forwardVolts = ledForwardVoltsOrRed(color);
  const double headroom = supplyVolts - choice.forwardVolts;
  if (!(headroom >= 0.5) || !std::isfinite(supplyVolts)) return std::nullopt;
  choice.exactOhms = headroom / LED_TARGET_AMPS;
  choice.ohms = COMMON[std::size(COMMON) - 1];
  for (const double r : COMMON) {
    if (r >= choice.exactOhms - 1e-9) {
      choice.ohms = r;
      break;
    }
  }
  choice.amps = ledCurrentWith(supplyVolts, choice.ohms, color);
  return choice;
}

std::string answerChat(const std::vector<ChatMessage>& messages, const CircuitStudy& study) {
  std::string question;
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    if (it->role == "user") {
      question = it->content;
      break;
    }
  }
  const std::string q = lowercased(question);
  if (q.find_first_not_of(" \t\r\n") == std::string::npos) return std::string(CAPABILITIES);
  const std::string unreadable =
      study.unreadable ? "I couldn't read the description of your circuit, so I can't quote its numbers. " : "";

  if (has(q, "resistor") && hasAny(q, "led", "light") &&
      hasAny(q, "which", "what", "need", "value", "size", "choose", "pick", "how big", "should")) {
    return answerLedResistor(q, study);
  }
  const bool why = hasAny(q, "why", "not work", "doesn't", "does not", "won't", "isn't", "dark", "not on", "off?",
                          "broke", "burn", "damage", "fried", "not light", "nothing happens", "wrong");
  const std::optional<std::string_view> part = findTopic(q, PART_TOPICS);
  const std::optional<std::string_view> sketch = findTopic(q, SKETCH_TOPICS);
  const bool howTo = hasAny(q, "how do", "how to", "how can", "how does", "what does", "what is a", "what's a",
                            "wire", "connect", "hook", "use ", "explain", "what is an", "tell me about");
  const bool sketchWords = hasAny(q, "sketch", "code", "program", "digitalwrite", "analogwrite", "pinmode",
                                  "digitalread", "analogread", "serial", "delay", "millis");

  if (why && !sketchWords) {
    if (study.unreadable) return unreadable + "Check that every part is wired into a closed loop with a battery.";
    if (study.empty()) return describeCircuit(study);
    return answerWhy(q, study);
  }
  if (hasAny(q, "current", "voltage", "volts", "amps", "how much", "milliamp") && !howTo) {
    if (study.unreadable) return unreadable;
    if (study.empty()) return describeCircuit(study);
    return answerNumbers(q, study);
  }
  if (sketch && (sketchWords || !part)) return std::string(*sketch);
  if (part && (howTo || q.size() < 40)) return std::string(*part);
  if (hasAny(q, "my circuit", "what happens", "describe", "what does it do", "this circuit", "the circuit",
             "is it working", "does it work")) {
    return unreadable + describeCircuit(study);
  }
  if (part) return std::string(*part);
  if (isGreeting(q)) return "Hi! " + std::string(CAPABILITIES);
  return "Sorry, I didn't understand that question. " + std::string(CAPABILITIES);
}

std::string explainFindings(const std::vector<FindingBrief>& findings, const CircuitStudy& study) {
  if (findings.empty()) return "No problems found. " + describeCircuit(study);
  std::vector<const FindingBrief*> ordered;
  for (const auto& f : findings) ordered.push_back(&f);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const FindingBrief* a, const FindingBrief* b) { return severityRank(a->severity) < severityRank(b->severity); });
  std::string out = ordered.size() == 1 ? "There is one thing to look at:"
                                        : "There are " + std::to_string(ordered.size()) + " things to look at, most serious first:";
  for (size_t k = 0; k < ordered.size(); ++k) {
    out += "\n" + std::to_string(k + 1) + ". " + explainOne(ordered[k]->message, study);
  }
  return out;
}

std::string narrateEvents(const std::vector<std::string>& events, std::string_view circuitSummary) {
  constexpr size_t SWITCHES_NAMED = 3;
  if (events.empty()) return "Nothing has changed yet.";
  std::vector<EventWords> words;
  std::map<std::string, std::set<std::string>> switchedIds;  // label -> ids of the parts switched in the batch
  for (const auto& e : events) {
    words.push_back(eventWords(e));
    if (words.back().switched) switchedIds[words.back().label].insert(words.back().id);
  }
  std::vector<std::string> switched, other;
  for (auto& w : words) {
    if (!w.switched) {
      other.push_back(withoutFullStop(std::move(w.text)));
      continue;
    }
    // Only the first few are named (each naming reads the summary); the rest are counted.
    if (switched.size() >= SWITCHES_NAMED) {
      switched.emplace_back();
      continue;
    }
    const bool several = switchedIds[w.label].size() > 1 && !w.id.empty();
    switched.push_back((several ? nthPart(circuitSummary, w.label, w.id) : "the " + w.label) + " " + w.change);
  }
  // Finding messages carry words of their own, so they are kept apart with semicolons.
  const auto join = [](const std::vector<std::string>& items, size_t limit, std::string_view separator,
                       std::string_view last) {
    std::string s;
    const size_t shown = std::min(items.size(), limit);
    for (size_t i = 0; i < shown; ++i) {
      if (i > 0) s += i + 1 == shown && items.size() <= limit ? last : separator;
      s += items[i];
    }
    if (items.size() > limit) s += " and " + std::to_string(items.size() - limit) + " more change(s)";
    return s;
  };
  std::vector<std::string> sentences;
  if (!switched.empty()) sentences.push_back(sentence(join(switched, SWITCHES_NAMED, ", ", " and ")));
  if (!other.empty()) sentences.push_back(sentence(join(other, 2, "; ", "; ")));
  // The sentence of the kind that happened first comes first.
  if (sentences.size() == 2 && !words.front().switched) std::swap(sentences[0], sentences[1]);
  return sentences.size() == 2 ? sentences[0] + " " + sentences[1] : sentences[0];
}

}  // namespace vw
