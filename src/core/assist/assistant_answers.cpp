// Rule-based answers of the assistant service: chat, finding explanations and narration, from the studied circuit.
#include "assist/assistant_answers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "analysis/ratings.h"
#include "assist/circuit_changes.h"
#include "assist/diagnostics.h"
#include "assist/part_mentions.h"
#include "assist/part_words.h"
#include "assist/quantity_answers.h"
#include "assist/question_reading.h"
#include "assist/sketch_observation.h"
#include "assist/sketch_run.h"
#include "model/number_text.h"
#include "model/catalogue.h"
#include "runtime/peripheral_power.h"
#include "runtime/esp32_runtime.h"

namespace vw {

namespace {

constexpr std::string_view CAPABILITIES =
    "I can help with questions like:\n"
    "- Why is my LED not lighting? Is my circuit safe? How do I fix it?\n"
    "- What is the current through the LED? The voltage across the resistor? The power in it?\n"
    "- What does the voltmeter read? How bright is the LED?\n"
    "- Which resistor does my LED need?\n"
    "- What does my circuit do? What does a diode do?\n"
    "- How do I wire an OLED, an ultrasonic sensor, an RGB LED, a pushbutton or a sensor?\n"
    "- How do I use digitalWrite, analogWrite, delay or Serial.println in a sketch?";

// "a" or "an" before a kind of part, by its sound: "an LED", "an RGB LED", "a resistor".
std::string article(std::string_view kind) {
  // Both results carry their trailing space, so callers append the noun directly.
  if (kind.empty()) return "a ";
  const char first = kind[0];
  // An upper-case second letter means the word is spelled out when spoken. "LED" then starts with
  // the sound "el" and takes "an", while "lamp" starts with the same letter but takes "a".
  const bool acronym = kind.size() > 1 && std::isupper(static_cast<unsigned char>(kind[1]));
  if (std::string_view("aeiouAEIOU").find(first) != std::string_view::npos) return "an ";
  if (acronym && std::string_view("FHLMNRSX").find(first) != std::string_view::npos) return "an ";
  return "a ";
}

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
    {{"potentiometer", "pot", "knob", "rheostat"},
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

// The analogRead text gives the runtime's range.
static_assert(ANALOG_READ_MAX == 1023 && ANALOG_FULL_SCALE_VOLTS == 3.3);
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
     "analogRead(A0) gives a number from the voltage on the pin: 0 at 0 V up to 1023 at 3.3 V. Wire a sensor and a "
     "resistor as a divider and connect the middle to the pin."},
    {{"baud", "baud rate", "serial begin", ""},
     "Start the serial port with Serial.begin(115200); in setup(): 115200 baud is the ESP32's usual speed, and the "
     "Serial Monitor shows every line the sketch prints with Serial.println."},
    {{"delay", "millis", "wait", "blink"},
     "delay(1000); pauses the sketch for 1000 ms (one second). To blink: digitalWrite(pin, HIGH); delay(500); "
     "digitalWrite(pin, LOW); delay(500); inside loop(). millis() gives the time since start, for timing without "
     "stopping."},
    {{"serial", "println", "print", ""},
     "Serial.begin(115200); in setup(), then Serial.println(\"Hello\"); prints a line to the Serial Monitor."},
    {{"for loop", "repeat", "", ""},
     "for (int i = 0; i < 10; i++) { ... } runs the block 10 times, with i going 0, 1, ... 9."},
    {{"if statement", "else", "condition", ""},
     "if (value > 500) { ... } else { ... } runs the first block when the condition is true, the other one when not."},
    {{"setup", "loop function", "", ""},
     "setup() runs once at the start; loop() then runs again and again. Put pinMode and Serial.begin in setup, and the "
     "repeating work in loop."},
    {{"variable", "variables", "", ""},
     "A variable keeps a value: int count = 0; then count = count + 1; or count++. Declare it outside the functions "
     "to keep it between loop() runs."},
};


// The first topic with a matching word wins, so the order of the table is part of its meaning.
// "distance sensor" must stand before the plain "sensor" topic, and "rgb" before "led", or the
// general text would answer the special question. The returned view points into the constant table
// and stays valid.
std::optional<std::string_view> findTopic(const Words& q, const auto& topics) {
  for (const auto& topic : topics) {
    for (const auto word : topic.words) {
      if (!word.empty() && has(q, word)) return topic.text;
    }
  }
  return std::nullopt;
}

// --- The parts a question names ---

enum class Arrangement { Unwired, Parallel, Series, SharedPoint, Apart };
Arrangement arrangementKind(const CircuitStudy& study, size_t a, size_t b);
std::string arrangementOf(const CircuitStudy& study, size_t a, size_t b);
// A meter wired the wrong way to measure (an ammeter across a part, a voltmeter in the loop), or empty.
std::string meterMistake(const CircuitStudy& study, size_t meter);




// Words of a question that asks whether something comes to harm, where "no" is the safe answer.
#define HARM_WORDS "blow", "blow up", "burn", "burn out", "explode", "fry", "melt", "break", "die", "damage", "danger", \
    "dangerous", "harm", "hurt", "kill", "destroy", "catch fire", "overheat"
bool asksHarm(const Words& q) {
  return hasAny(q, {HARM_WORDS}) &&
         !hasAny(q, {"safe", "safely", "ok", "okay", "fine", "without", "sans", "sin", "senza", "sem", "zonder", "ohne"});
}

// --- Intents ---

enum class Ask {
  None, Thanks, Greeting, Safety, Fix, ResistorAdvice, Why, Meter, Power, Resistance, Brightness, Numbers, WhatIs,
  HowTo, Sketch, Describe
};

struct Question {
  QuestionMeaning meaning;
  Words words;
  std::string raw;
  Ask intent = Ask::None;
  // Set apart from the intent, so both may be true: "current and voltage of the LED" asks for two
  // sentences per part. A follow-up question takes them over from an earlier one when it has
  // neither.
  bool wantsAmps = false, wantsVolts = false;
};

// The reading of the question, with the intent the everyday answers go by: the best one of the
// table that is not about a change, the sketch's rhythm, a part's calls or a pin, which are tried first.
Question readQuestion(const std::string& text) {
  Question out;
  out.meaning = classifyQuestion(text);
  out.raw = out.meaning.raw;
  out.words = out.meaning.words;
  out.wantsAmps = out.meaning.asks(Quantity::Current);
  out.wantsVolts = out.meaning.asks(Quantity::Voltage);
  for (const Intent intent : out.meaning.ranked) {
    switch (intent) {
      case Intent::WhatIf:
      case Intent::ValueChange:
      case Intent::BlinkRate:
      case Intent::PartHowTo:
      case Intent::Pin:
      case Intent::Observe:
      case Intent::Arrangement:
      case Intent::Misconception:
      case Intent::Hint:
        continue;
      case Intent::Thanks: out.intent = Ask::Thanks; break;
      case Intent::Greeting: out.intent = Ask::Greeting; break;
      case Intent::Safety: out.intent = Ask::Safety; break;
      case Intent::Fix: out.intent = Ask::Fix; break;
      case Intent::ResistorAdvice: out.intent = Ask::ResistorAdvice; break;
      case Intent::Why:
        // "The current through the LDR in the dark": "dark" is the sensor's condition, and a number is asked.
        if (!hasAny(out.words, {"why", "not", "doesnt", "wont", "isnt", "broken", "wrong"}) && out.meaning.hasChange(ChangeKind::Condition) &&
            (out.meaning.asks(Quantity::Current) || out.meaning.asks(Quantity::Voltage) || out.meaning.asks(Quantity::Power))) {
          out.intent = out.meaning.asks(Quantity::Power) ? Ask::Power : Ask::Numbers;
          break;
        }
        out.intent = Ask::Why;
        break;
      case Intent::Meter: out.intent = Ask::Meter; break;
      case Intent::Quantity:
        out.intent = out.meaning.asks(Quantity::Power) || (has(out.words, "heat") && !out.meaning.hasChange(ChangeKind::Condition)) ? Ask::Power
                     : out.meaning.asks(Quantity::Resistance)                   ? Ask::Resistance
                     : out.meaning.asks(Quantity::Brightness)                   ? Ask::Brightness
                                                                                : Ask::Numbers;
        break;
      case Intent::WhatIs: out.intent = Ask::WhatIs; break;
      case Intent::HowTo: out.intent = Ask::HowTo; break;
      case Intent::Sketch: out.intent = Ask::Sketch; break;
      case Intent::Describe: out.intent = Ask::Describe; break;
      case Intent::None: break;
    }
    break;
  }
  return out;
}

// Words of other languages that an English question would not hold.
bool inAnotherLanguage(const std::string& text, const Words& q) {
  // Two separate tests: the share of non-ASCII characters catches other scripts, and the word
  // lists below catch languages that share the Latin alphabet.
  size_t letters = 0, foreignLetters = 0;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Reads the length of the UTF-8 sequence from its first byte: 110xxxxx is two bytes, 1110xxxx
    // three, other high bytes count as four. The next line cuts it to what is left, so text that
    // ends in the middle of a character cannot be read past its end.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    length = std::min(length, text.size() - i);
    const std::string_view ch(text.data() + i, length);
    i += length;
    if (c < 0x80) {
      letters += std::isalpha(c) ? 1 : 0;
      continue;
    }
    // Units and typography an English question may hold.
    if (ch == "\u03A9" || ch == "\u00B5" || ch == "\u00B0" || ch == "\u2019" || ch == "\u2018" || ch == "\u201C" ||
        ch == "\u201D" || ch == "\u2013" || ch == "\u2014" || ch == "\u2026" || ch == "\u00A0" || ch == "\u03BC") {
      // These count neither as letters nor as foreign, so a question full of ohm signs and curly
      // quotes keeps its ratio.
      continue;
    }
    ++letters;
    ++foreignLetters;
  }
  // True when more than a third of the letters are not ASCII. With 12 letters, 5 foreign ones give
  // 15 > 12 and pass, 4 give 12 and do not. The test for zero covers text made of digits and
  // punctuation.
  if (letters > 0 && foreignLetters * 3 > letters) return true;
  static constexpr std::string_view FOREIGN[] = {"warum", "wie", "ist", "nicht", "meine", "mein", "leuchtet", "porque",
                                                 "por", "como", "funciona", "pourquoi", "ne", "pas", "est", "mon",
                                                 "allume", "perche", "non", "funziona", "waarom", "niet", "het",
                                                 "dlaczego", "nie", "qual", "wat", "das", "der", "die", "und", "el",
                                                 "los", "las", "une", "ce", "ca", "cest", "ich", "nao", "voce", "kann",
                                                 "qu\u00E9", "mi", "marche", "brille", "accende", "perch\u00E9"};
  static constexpr std::string_view ENGLISH[] = {"the", "is", "my", "what", "why", "how", "it", "a", "an", "and", "does",
                                                 "do", "i", "to", "of", "in", "this", "not", "can", "you", "led", "with"};
  size_t foreign = 0, english = 0;
  for (const auto& w : q) {
    foreign += std::find(std::begin(FOREIGN), std::end(FOREIGN), w) != std::end(FOREIGN) ? 1 : 0;
    english += std::find(std::begin(ENGLISH), std::end(ENGLISH), w) != std::end(ENGLISH) ? 1 : 0;
  }
  // Two foreign words are needed because several of them, such as "die" and "non", also occur in
  // English, and they must outnumber the English ones. "Warum ist meine LED dunkel" scores three
  // against one for "led".
  return foreign >= 2 && foreign > english;
}

// --- Answers ---

std::string answerMeter(const std::vector<size_t>& named, const CircuitStudy& study) {
  std::vector<size_t> meters;
  for (const size_t i : named) {
    if (study.parts()[i]->type == "voltmeter" || study.parts()[i]->type == "ammeter") meters.push_back(i);
  }
  if (meters.empty()) {
    for (size_t i = 0; i < study.parts().size(); ++i) {
      if (study.parts()[i]->type == "voltmeter" || study.parts()[i]->type == "ammeter") meters.push_back(i);
    }
  }
  if (meters.empty()) {
    return "There is no meter in this circuit. Drag a voltmeter across a part (in parallel) to read its voltage, or an "
           "ammeter into the loop (in series) to read the current.";
  }
  if (!study.solve.converged) return unsolvable(study);
  std::string out;
  for (size_t k = 0; k < meters.size() && k < 8; ++k) {
    const size_t i = meters[k];
    const Component& c = *study.parts()[i];
    const std::string name = partName(study, i);
    out += (k ? "\n" : "") + perScenario(study, i, [&](const SolveResult& s) {
      return name + " reads " + meterReading(c, s.branchCurrent(c.id).value_or(0)).value_or("nothing");
    });
    if (const std::string mistake = meterMistake(study, i); !mistake.empty()) out += " " + mistake;
    if (c.type == "voltmeter" && study.solve.converged && -study.solve.branchCurrent(c.id).value_or(0) * c.properties.number("resistance").value_or(1e6) < -0.005) {
      out += " It reads below zero because its + lead is on the lower side of what it measures: the leads are the wrong way "
             "round. Swap its two leads and it reads the same voltage without the minus sign; nothing is wrong with the circuit.";
    } else if (c.type == "voltmeter") {
      out += " That is the voltage of its + lead above its - lead.";
    }
    else out += " That is the current through it, and through everything in series with it.";
  }
  return out;
}

// A kind the question names that the circuit lacks: among the parts the summary listed, when it cut the list short.
std::string notInCircuit(const CircuitStudy& study, std::string_view type) {
  const std::string kind = partKind(type);
  // When the summary was cut short, absence cannot be claimed, only that the kind is not among the
  // parts received. The sentence gives both counts so that the learner can judge it.
  if (study.cutShort()) {
    return "None of the first " + std::to_string(study.parts().size()) + " parts I was sent is " + article(kind) + kind +
           ", and your circuit has " + std::to_string(study.totalComponents) + ", so if it is further down the list I "
           "can't see it or give its numbers.";
  }
  return "I don't see " + article(kind) + kind + " in this circuit. " + describeCircuit(study);
}

// The best scenario to explain a part in: the first in which it lights, else the first pin HIGH that reaches it.
Scenario scenarioFor(const CircuitStudy& study, size_t part) {
  // The result refers to a solve held by the study, so the study must outlive it. The first entry
  // is used without a check, so the list has to hold at least one scenario.
  const auto scenarios = scenariosOf(study);
  const Component& c = *study.parts()[part];
  for (const auto& s : scenarios) {
    if (isRunning(c, currentIn(*s.solve, c))) return s;
  }
  return scenarios.size() > 1 ? scenarios[1] : scenarios[0];
}

// Adds, up to `limit` lines, each lamp that stays dark for a cause none of `lines` has told yet: reversed,
// starved by a neighbour, an open switch.
void addUntoldDarkCauses(const CircuitStudy& study, std::vector<std::string>& lines, size_t limit) {
  // The limit applies to the whole of lines, including what the caller had put in, not to the
  // lines added here. With 8 allowed and 6 present, at most two lamps are added.
  for (size_t i = 0; i < study.parts().size() && lines.size() < limit; ++i) {
    const Component& c = *study.parts()[i];
    if (!isIndicator(c.type)) continue;
    const Scenario s = scenarioFor(study, i);
    if (isRunning(c, currentIn(*s.solve, c))) continue;
    const std::string cause = darkCause(study, i, s);
    // The first 40 bytes stand for the cause: texts that open alike count as told, even when their
    // numbers further on differ. Two LEDs behind one open switch thus yield a single line.
    const std::string opening = cause.substr(0, std::min<size_t>(40, cause.size()));
    const bool told = std::any_of(lines.begin(), lines.end(),
                                  [&](const std::string& line) { return line.find(opening) != std::string::npos; });
    if (!told) lines.push_back(capitalized(partName(study, i)) + " is dark. " + cause);
  }
}

std::string whyPart(const CircuitStudy& study, size_t part) {
  const Component& c = *study.parts()[part];
  const std::string name = partName(study, part);
  // The part is judged in the scenario where it lights, if there is one. An LED on a pin therefore
  // counts as working and gets the advice about the sketch, instead of being called dark because
  // the pin is LOW in the base solve.
  const Scenario s = scenarioFor(study, part);
  const double amps = currentIn(*s.solve, c);
  if (isRunning(c, amps)) {
    if (dependsOnPins(study, part)) {
      return currentSentence(study, part) + " So it lights only while the sketch drives its pin HIGH; if it stays dark "
             "in the window, check that the sketch calls pinMode(pin, OUTPUT) and digitalWrite(pin, HIGH).";
    }
    std::string out = capitalized(name) + " is on, with " + formatAmps(amps) + " through it.";
    if (c.type == "led" && amps > LED_MAX_AMPS) {
      // The fix already leads the answer as its safety note.
      out += " That is more than an LED can take.";
      // answerChat puts a safety note before the answer when the study has a hazard, and that note
      // holds the fix; it is repeated here only when there will be no such note.
      if (!study.hasHazard()) out += " " + capitalized(ledResistorFix(study, part));
      // A resistor meant for it that hangs by one lead is not in the loop.
      for (const auto& d : study.dangers) {
        if (d.kind == DangerKind::LooseLead && study.parts()[d.part]->type == "resistor") out += " " + d.text + " Fix: " + d.fix;
      }
    }
    return out;
  }
  return capitalized(name) + " is dark (" + formatAmps(amps) + "). " + darkCause(study, part, s);
}

// The board pin label on the node of a part's labelled terminal ("D9"), or nothing.
std::optional<std::string> boardPinOn(const CircuitStudy& study, size_t part, std::string_view label) {
  const Component& c = *study.parts()[part];
  // Being on the same graph node is what connected means here, so it does not matter how many
  // wires lie between. With several board pins on that node, the first in part and terminal order
  // is returned.
  for (size_t t = 0; t < c.terminals.size() && t < study.graph.terminalCount(part); ++t) {
    if (!c.terminals[t].label || *c.terminals[t].label != label) continue;
    const int node = study.graph.node(part, t);
    for (size_t b = 0; b < study.parts().size(); ++b) {
      const Component& board = *study.parts()[b];
      if (board.type != "esp32") continue;
      for (size_t bt = 0; bt < board.terminals.size() && bt < study.graph.terminalCount(b); ++bt) {
        if (study.graph.node(b, bt) == node && board.terminals[bt].label) return *board.terminals[bt].label;
      }
    }
  }
  return std::nullopt;
}

// The board pin a labelled terminal reaches through one resistor ("D9", with the resistor's index), or nothing.
std::optional<std::pair<std::string, size_t>> boardPinThroughResistor(const CircuitStudy& study, size_t part,
                                                                      std::string_view label) {
  const Component& c = *study.parts()[part];
  for (size_t t = 0; t < c.terminals.size() && t < study.graph.terminalCount(part); ++t) {
    if (!c.terminals[t].label || *c.terminals[t].label != label) continue;
    const int node = study.graph.node(part, t);
    for (size_t r = 0; r < study.parts().size(); ++r) {
      if (r == part || study.parts()[r]->type != "resistor" || study.graph.terminalCount(r) != 2) continue;
      const int a = study.graph.node(r, 0), b = study.graph.node(r, 1);
      if (a != node && b != node) continue;
      const int far = a == node ? b : a;
      for (size_t board = 0; board < study.parts().size(); ++board) {
        const Component& esp = *study.parts()[board];
        if (esp.type != "esp32") continue;
        for (size_t bt = 0; bt < esp.terminals.size() && bt < study.graph.terminalCount(board); ++bt) {
          if (study.graph.node(board, bt) == far && esp.terminals[bt].label) return std::pair{*esp.terminals[bt].label, r};
        }
      }
    }
  }
  return std::nullopt;
}

// The OLED and the RGB LED work from the sketch's pins, not from currents.
std::string whyPeripheral(const CircuitStudy& study, size_t part) {
  const Component& c = *study.parts()[part];
  const std::string name = partName(study, part);
  if (c.type == "oled96") {
    const auto scl = boardPinOn(study, part, "SCL"), sda = boardPinOn(study, part, "SDA");
    if (scl != std::optional<std::string>("SCL") || sda != std::optional<std::string>("SDA")) {
      return capitalized(name) + " shows only what the sketch draws, and only when its SCL and SDA legs go to the "
             "ESP32's SCL and SDA pins. Fix: wire SCL to SCL and SDA to SDA.";
    }
    // Like a real one, the display lights only with its supply across VCC and GND, as the board step judges it.
    if (study.solve.converged && !isPowered(study.graph, part, study.solve.nodeVoltages)) {
      const double volts = supplyVolts(study.graph, part, study.solve.nodeVoltages).value_or(0);
      return capitalized(name) + (volts > 0.05 ? " gets only " + formatVolts(volts) + " across its VCC and GND, too little to work"
                                               : std::string(" has no power")) +
             ", so it shows nothing, whatever the sketch draws: wire its VCC to the board's 3V3 and its GND to the "
             "board's GND. Its SCL and SDA are wired right.";
    }
    return capitalized(name) + " is powered and wired to the ESP32's SCL and SDA, so it shows what the sketch draws. If "
           "it stays blank, check that the sketch draws (display.setCursor, display.println) and then calls "
           "display.display(), which puts the drawing on the screen.";
  }
  std::vector<std::string> legs, loose;
  for (const std::string_view leg : {"R", "G", "B"}) {
    if (const auto pin = boardPinOn(study, part, leg)) legs.push_back(std::string(leg) + " is on " + *pin);
    else if (const auto via = boardPinThroughResistor(study, part, leg))
      legs.push_back(std::string(leg) + " is on " + via->first + " through " + partName(study, via->second));
    else loose.push_back(std::string(leg));
  }
  std::string out = capitalized(name) + " takes each colour's brightness from the voltage on its R, G and B legs.";
  if (!legs.empty()) {
    out += " ";
    for (size_t k = 0; k < legs.size(); ++k) out += (k ? ", " : "") + legs[k];
    out += ": each colour lights while the sketch drives its pin HIGH (or with analogWrite(pin, 0-255) for part brightness).";
  }
  if (!loose.empty()) {
    out += " ";
    for (size_t k = 0; k < loose.size(); ++k) out += (k ? ", " : "") + loose[k];
    out += loose.size() == 1 ? " goes to no ESP32 pin: wire it to one." : " go to no ESP32 pin: wire each to a pin.";
  }
  if (boardPinOn(study, part, "GND") != std::optional<std::string>("GND")) out += " Wire its GND leg to the board's GND.";
  return out;
}

std::string answerWhy(const Question& question, const Mentions& mentions, const CircuitStudy& study) {
  // These two parts go first because the currents used for the other explanations say nothing
  // about them. The first one named takes the whole answer.
  for (const size_t i : mentions.parts) {
    if (study.parts()[i]->type == "oled96" || study.parts()[i]->type == "rgbled") return whyPeripheral(study, i);
  }
  std::vector<size_t> parts;
  for (const size_t i : mentions.parts) {
    if (isIndicator(study.parts()[i]->type)) parts.push_back(i);
  }
  // A named kind that is absent is reported only when no lamp was named beside it: in "why is the
  // LED dark without a buzzer" the LED is still explained.
  if (!mentions.missing.empty() && parts.empty()) return notInCircuit(study, mentions.missing[0]);
  const bool aboutBreaking = hasAny(question.words, {"broke", "broken", "burnt", "burned", "damage", "damaged", "blown", "fried"});
  std::string faults;
  for (const auto& d : study.dangers) {
    // Hazards are left out because answerChat puts them in front. The rest are collected only if
    // the question speaks of breaking or names no lamp, so that a specific question gets a
    // specific answer.
    if (!d.hazard && (aboutBreaking || parts.empty())) faults += (faults.empty() ? "" : "\n") + d.text + " Fix: " + d.fix;
  }
  // Asked about something broken, the faults are the answer; without any, the search goes on to
  // the lamps.
  if (aboutBreaking && !faults.empty()) return faults;
  if (parts.empty() && (hasAny(question.words, {"led", "light", "lit", "dark", "glow", "bright", "on", "off"}) || mentions.parts.empty())) {
    for (size_t i = 0; i < study.parts().size(); ++i) {
      // With no lamp named, all lamps are explained; if the question says "led", only the LEDs. A
      // question about some other named part gets here only with a word about light in it.
      if (isIndicator(study.parts()[i]->type) && (study.parts()[i]->type == "led" || !has(question.words, "led"))) parts.push_back(i);
    }
  }
  if (!parts.empty()) {
    std::string out;
    // Four explanations are written out and the rest counted: six dark LEDs give four lines and
    // "(and 2 more)".
    for (size_t k = 0; k < parts.size() && k < 4; ++k) out += (k ? "\n" : "") + whyPart(study, parts[k]);
    if (parts.size() > 4) out += "\n(and " + std::to_string(parts.size() - 4) + " more)";
    if (study.cutShort()) out += "\n" + cutShortNote(study);
    return out;
  }
  if (!faults.empty()) return faults;
  if (!study.solve.converged) return unsolvable(study);
  return describeCircuit(study);
}

std::string dangerOnceSwitched(const CircuitStudy& study, std::string_view then = "then ");
// What the circuit does, with its meters' readings and how its like parts are arranged.
std::string fullDescription(const CircuitStudy& study);

// The changed circuit studied as standing for as many parts as the studied one, less those taken out.
CircuitStudy studyChanged(const CircuitStudy& study, const Circuit& changed) {
  const size_t removed = study.parts().size() - std::min(study.parts().size(), changed.components->size());
  return studyCircuit(changed, study.cutShort() ? study.totalComponents - removed : 0);
}

std::string answerSafety(const CircuitStudy& study) {
  if (study.empty()) return "There is nothing on the canvas yet, so nothing can be harmed.";
  std::string out = safetyFirst(study);
  std::string faults;
  for (const auto& d : study.dangers) {
    if (!d.hazard) faults += " " + d.text + " Fix: " + d.fix;
  }
  if (!out.empty()) return out + (faults.empty() ? "" : "\nAlso:" + faults);
  // Nothing over its limits: say what was checked, with the numbers.
  std::vector<std::string> checked;
  for (const size_t i : partsOfType(study, "led")) {
    double worst = 0;
    for (const auto& s : scenariosOf(study)) worst = std::max(worst, currentIn(*s.solve, *study.parts()[i]));
    checked.push_back(partName(study, i) + " draws at most " + formatAmps(worst));
  }
  for (size_t k = 0; k < study.pins.size(); ++k) {
    checked.push_back(study.pins[k].name + " gives " + formatAmps(pinCurrent(study, study.pinHigh[k], study.pins[k])) + " when HIGH");
  }
  out = "Yes, nothing in it is over its limits";
  if (!checked.empty()) {
    std::string list;
    for (size_t k = 0; k < checked.size() && k < 6; ++k) list += (k ? ", " : "") + checked[k];
    out += ": " + list + " (an LED takes up to 25 mA, an ESP32 pin should give at most 20 mA)";
  }
  out += ", and no source is shorted.";
  if (const std::string later = dangerOnceSwitched(study, ""); !later.empty()) out += " Careful, though: " + later;
  if (!faults.empty()) out += " It won't work fully yet, though:" + faults;
  if (study.cutShort()) out += " " + cutShortNote(study);
  return out;
}

std::string answerFix(const CircuitStudy& study) {
  std::vector<std::string> steps;
  std::vector<std::string> fixes;
  for (const auto& d : study.dangers) {
    // Dangers with one remedy are one step.
    const auto same = std::find(fixes.begin(), fixes.end(), d.fix);
    if (same != fixes.end()) {
      std::string& step = steps[static_cast<size_t>(same - fixes.begin())];
      step.insert(step.find(" Fix: "), " " + d.text);
      continue;
    }
    steps.push_back(d.text + " Fix: " + d.fix);
    fixes.push_back(d.fix);
  }
  if (study.solve.converged) {
    addUntoldDarkCauses(study, steps, 8);
  } else if (steps.empty()) {
    steps.push_back(unsolvable(study));
  }
  if (steps.empty()) return "Nothing needs fixing: " + fullDescription(study);
  std::string out = steps.size() == 1 ? "Here is what to change:" : "Here is what to change, most important first:";
  for (size_t k = 0; k < steps.size(); ++k) out += "\n" + std::to_string(k + 1) + ". " + steps[k];
  return out;
}

// A supply the question names: "on 9 V", "a 12v battery", "with 3.3 volts".
std::optional<double> voltsIn(const std::string& raw) {
  for (size_t i = 0; i < raw.size(); ++i) {
    // A number starts only at a digit that follows neither a letter, a digit nor a point. This
    // keeps the 13 of "d13" and the 3 after the point in "3.3" from being read as numbers of their
    // own.
    if (!std::isdigit(static_cast<unsigned char>(raw[i])) || (i > 0 && (std::isalnum(static_cast<unsigned char>(raw[i - 1])) || raw[i - 1] == '.'))) continue;
    size_t end = i;
    while (end < raw.size() && (std::isdigit(static_cast<unsigned char>(raw[end])) || raw[end] == '.')) ++end;
    size_t unit = end;
    while (unit < raw.size() && raw[unit] == ' ') ++unit;
    // Expects lower-case text. The v must end the word or begin "volt": "9 v", "12v battery" and
    // "3.3 volts" pass, while "5 very" does not.
    const bool volts = unit < raw.size() && raw[unit] == 'v' &&
                       (unit + 1 == raw.size() || !std::isalpha(static_cast<unsigned char>(raw[unit + 1])) ||
                        raw.compare(unit, 4, "volt") == 0);
    if (volts) {
      const double v = std::atof(raw.substr(i, end - i).c_str());
      // A number outside this range is ignored and the search continues, so a plausible supply
      // later in the question is still found.
      if (v > 0 && v <= 1000) return v;
    }
    i = end;
  }
  return std::nullopt;
}

// The resistor advice in words whose numbers agree: the arithmetic, the value taken and why, the current it gives.
std::string ledResistorAdvice(const LedResistorChoice& choice, double supply, const std::string& color, const std::string& supplyWords) {
  // Spells out Ohm's law with the unrounded result, which lets the learner follow the step from
  // the exact value to the common one chosen below.
  const std::string arithmetic = "(" + formatVolts(supply) + " - " + formatVolts(choice.forwardVolts) + ") / " +
                                 formatAmps(LED_TARGET_AMPS) + " = " + formatOhms(choice.exactOhms);
  std::string out = "Use " + resistorsFor(choice, "the " + color + " LED on " + supplyWords) + ". The LED drops about " +
                    formatVolts(choice.forwardVolts) + ", and for about " + formatAmps(LED_TARGET_AMPS) + " it needs " + arithmetic + "; ";
  const double accepted = LED_SERIES_RESISTOR_RANGE.max;
  // The order of the branches matters. A pair of resistors is described first, then one capped at
  // the upper limit, then one raised to the lower limit, and only then the usual rounding up. In
  // each case the sentence has to finish the one begun with the arithmetic.
  if (choice.extraOhms > 0) {
    out += "the simulator accepts at most " + formatOhms(accepted) + " next to an LED, and " + formatOhms(choice.ohms) +
           " alone would let too much through, so a second resistor of " + formatOhms(choice.extraOhms) + " makes up the rest (" +
           formatOhms(choice.ohms + choice.extraOhms) + " in all).";
  } else if (choice.largestAccepted) {
    out += "that is more than the " + formatOhms(accepted) + " the simulator accepts next to an LED, so take " +
           formatOhms(choice.ohms) + ", the largest common value it accepts.";
  } else if (choice.ohms > choice.exactOhms + 1e-9 && choice.exactOhms < LED_SERIES_RESISTOR_RANGE.min) {
    // Reached only when the exact value lies under the accepted range. The small tolerance in the
    // test keeps a rounding error from looking like a raised value.
    out += "that is less than the " + formatOhms(LED_SERIES_RESISTOR_RANGE.min) + " the simulator accepts next to an LED, so take " +
           formatOhms(choice.ohms) + ", the smallest common value it accepts.";
  } else {
    out += formatOhms(choice.ohms) + " is the nearest common value at or above it that the simulator accepts next to an LED (" +
           formatOhms(LED_SERIES_RESISTOR_RANGE.min) + "-" + formatOhms(accepted) + ").";
  }
  out += " The LED then gets about " + formatAmps(choice.amps);
  // A choice above the exact resistance lowers the current, which may take it under the usual
  // band; the text then says dimmer instead of claiming the band.
  if (choice.amps < LED_BAND_MIN_AMPS) out += ", a little under the usual 10-20 mA: it glows dimmer, but safely.";
  else out += ", inside the 10-20 mA an LED likes.";
  return out;
}

std::string answerLedResistor(const Question& question, const Mentions& mentions, const CircuitStudy& study) {
  // The colour is settled by three assignments, each overriding the one before: red by default,
  // then the colour of the LED found, then a colour named in the question. The supply follows the
  // opposite pattern below, where the first source that has a value wins.
  std::string color = "red";
  std::optional<size_t> led;
  for (const size_t i : mentions.parts) {
    // There is no break, so of several named LEDs the last one counts; with none named, the first
    // in the circuit is used.
    if (study.parts()[i]->type == "led") led = i;
  }
  if (!led) {
    const auto leds = partsOfType(study, "led");
    if (!leds.empty()) led = leds.front();
  }
  if (led) {
    if (const std::string* c = study.parts()[*led]->properties.text("color")) color = *c;
  }
  for (const auto c : LED_COLORS) {
    if (has(question.words, c)) color = std::string(c);
  }
  double supply = 5;
  std::string supplyWords = "a 5 V supply (I found no battery, so I assumed 5 V)";
  const auto asked = voltsIn(question.raw);
  // Order of sources: a voltage in the question, the supply that feeds this LED, a supply anywhere
  // in the circuit, and last 5 V. The words are set together with the number, so the answer says
  // where its voltage came from.
  if (asked) {
    supply = *asked;
    supplyWords = "a " + formatVolts(supply) + " supply";
  } else if (led && supplyOfPart(study, *led)) {
    supply = *supplyOfPart(study, *led);
    // The supply is a pin when the circuit has no other, or when it is 3.3 V while the circuit's
    // own supply is something else. With a 9 V battery elsewhere and the LED at 3.3 V, the second
    // test applies.
    const bool pin = !supplyVolts(study) || (std::fabs(supply - 3.3) < 1e-9 && supplyVolts(study) != supply);
    supplyWords = pin ? "an ESP32 pin (3.3 V)" : "your " + formatVolts(supply) + " supply";
  } else if (const auto v = supplyVolts(study); v && *v > 0) {
    supply = *v;
    supplyWords = "your " + formatVolts(supply) + " supply";
  }
  const auto choice = chooseLedResistor(supply, color);
  // No choice means that the supply leaves nothing for a resistor after the LED's forward drop;
  // resistance cannot cure that, so the advice is a higher voltage.
  if (!choice) {
    return "A " + color + " LED needs about " + formatVolts(ledForwardVoltsOrRed(color)) + " to light, more than " +
           supplyWords + " leaves for it. Use a higher supply voltage.";
  }
  // A value exists, but even it lets too much current through. This has to be tested before the
  // normal advice is worded, as that text would recommend the value.
  if (!choice->safe) {
    return "On " + supplyWords + " no resistor the simulator accepts next to an LED (110 \u03A9 to 400 \u03A9) "
           "keeps a " + color + " LED under 25 mA: even " + formatOhms(choice->ohms) + " lets " + formatAmps(choice->amps) +
           " through. Use a lower supply, such as 5 V with a 220 \u03A9 resistor (about 14 mA).";
  }
  std::string out = ledResistorAdvice(*choice, supply, color, supplyWords);
  // The resistor the LED has now, when it has one and the question is about this circuit's supply.
  if (led && !asked) {
    for (size_t i = 0; i < study.parts().size(); ++i) {
      const Component& r = *study.parts()[i];
      if (r.type != "resistor") continue;
      bool touches = false;
      for (const int n : study.graph.nodesOf(i)) {
        // Sharing any node makes the resistor a neighbour of the LED. The first such resistor is
        // the one commented on, and the loop ends there.
        for (const int m : study.graph.nodesOf(*led)) touches = touches || n == m;
      }
      if (!touches) continue;
      // The current is taken in the scenario where the LED lights, so one driven by a pin is not
      // judged by its LOW state. Above the LED's limit it is too much, below 5 mA dim, between
      // them fine.
      const double now = currentIn(*scenarioFor(study, *led).solve, *study.parts()[*led]);
      out += " Your LED has " + partName(study, i) + " now, which gives it " + formatAmps(now) +
             (now > LED_MAX_AMPS ? ": too much, so change it." : now < 0.005 ? ": rather dim." : ": that is fine.");
      break;
    }
  }
  return out;
}

std::string answerWhatIs(const Mentions& mentions, const CircuitStudy& study) {
  if (mentions.types.empty()) return "";
  std::string out;
  for (size_t k = 0; k < mentions.types.size() && k < 3; ++k) {
    const auto type = mentions.types[k];
    const PartWords* info = partWordsOf(type);
    if (!info) continue;
    out += (out.empty() ? "" : "\n") + std::string(info->does);
    const auto here = partsOfType(study, type);
    if (here.empty()) {
      out += " There is no " + partKind(type) + " in your circuit yet.";
    } else if (study.solve.converged && solverFamilyOf(type) != SolverFamily::None) {
      out += " In your circuit: " + currentSentence(study, here.front());
    }
  }
  return out;
}

std::string notInVoltwick(const std::string& part) {
  return "Voltwick doesn't have " + article(part) + part + ", so I can't put one in your circuit. Its parts are batteries and solar "
         "cells, resistors and resistive sensors, LEDs and diodes, switches and buttons, fuses, meters, motors, buzzers, "
         "bulbs, the ESP32 board, the OLED display, the ultrasonic sensor and the RGB LED.";
}

// --- Finding explanations ---

std::string typeWords(std::string_view message) {
  // Finding messages open with the component type, so the first word is looked up: "resistor has
  // ..." becomes "The" plus the kind's name. A message without a space is taken whole.
  const size_t space = message.find(' ');
  return "The " + partKind(message.substr(0, space));
}

// The part a finding's message is about, by its type, when the study has exactly one finding of that rule for that type.
std::optional<size_t> findingPart(const std::string& message, std::string_view rule, const CircuitStudy& study) {
  const std::string type = message.substr(0, message.find(' '));
  std::optional<size_t> found;
  for (const auto& f : study.findings) {
    // Finding ids are a rule name followed by something specific, so a prefix test selects the
    // rule. The first component id is taken as the part the finding is about.
    if (f.id.rfind(rule, 0) != 0 || f.componentIds.empty()) continue;
    for (size_t i = 0; i < study.parts().size(); ++i) {
      // The type must agree with the message's first word, except for the missing-resistor rule,
      // whose findings are accepted whatever that word is.
      if (study.parts()[i]->id != f.componentIds[0] || (study.parts()[i]->type != type && rule != "led-no-resistor-")) continue;
      // A second match makes it unclear which part is meant. Nothing is returned then, and the
      // caller speaks of the kind instead of naming the wrong part.
      if (found) return std::nullopt;
      found = i;
    }
  }
  return found;
}

std::string explainOne(const std::string& message, const CircuitStudy& study) {
  const std::string m = lowercased(message);
  const auto named = [&](std::string_view rule) {
    const auto part = findingPart(message, rule, study);
    return part ? capitalized(partName(study, *part)) : typeWords(message);
  };
  if (m.find("singular matrix") != std::string::npos) {
    const std::string cause = solveFailureText(study);
    if (cause != study.solve.error.value_or("")) return "The simulator can't solve the circuit. " + cause;
    return "The simulator can't solve the circuit: part of it floats (is not connected back to the rest) or a source "
           "is shorted. Fix: make sure every part is wired at both ends into a loop, and that no wire joins a battery's "
           "+ and - directly.";
  }
  if (m.find("diode state did not converge") != std::string::npos) {
    return "The LEDs or diodes keep flipping between on and off, so the simulator can't settle. Fix: add a resistor "
           "in series with each LED or diode.";
  }
  if (m.find("out of its valid resistance range") != std::string::npos) {
    for (const auto& d : study.dangers) {
      if (d.kind == DangerKind::Broken && study.parts()[d.part]->type == message.substr(0, message.find(' '))) {
        return d.text + " Fix: " + d.fix;
      }
    }
    return typeWords(message) + " is outside the range it works in, so the simulator treats it as broken, like a cut "
           "wire. Fix: set its value inside its range.";
  }
  if (m.find("no power source") != std::string::npos) {
    return "Nothing powers the circuit yet. Fix: add a battery (or a solar cell, current source or ESP32) and wire "
           "its + and - ends into your loop.";
  }
  if (m.find("isn't wired to anything") != std::string::npos) {
    return named("unwired-") + " is on the canvas but not connected. Fix: wire both ends into the circuit, or delete it "
           "if you don't need it.";
  }
  if (m.find("has an unconnected terminal") != std::string::npos) {
    if (message.rfind("esp32 ", 0) == 0) {
      return "The ESP32 has pins with nothing on them. That is fine: only the pins your circuit uses need wires, and "
             "each part you drive from a pin needs its other end back to the board's GND.";
    }
    const size_t open = message.find('(');
    const size_t close = message.rfind(" not wired)");
    const std::string list = open != std::string::npos && close != std::string::npos && close > open
                                 ? message.substr(open + 1, close - open - 1) : "one lead";
    return named("partial-") + " has a loose end (" + list + "). Current only flows around a complete loop. Fix: wire " +
           (list == "one lead" ? std::string("its other lead") : list) + " to where it should go.";
  }
  if (m.find("short-circuited") != std::string::npos) {
    return named("short-") + "'s + and - are joined directly by a wire, so the current skips every other part: a real "
           "battery would get hot and drain fast. Fix: remove that wire and let the current go through your parts.";
  }
  if (m.find("no current-limiting resistor") != std::string::npos) {
    const auto led = findingPart(message, "led-no-resistor-", study);
    std::string s = (led ? capitalized(partName(study, *led)) : std::string("An LED")) +
                    " has no resistor of its own in series, so nothing limits its current.";
    if (led) {
      const Scenario worst = scenarioFor(study, *led);
      const double amps = currentIn(*worst.solve, *study.parts()[*led]);
      if (amps > LED_MAX_AMPS) s += " It draws " + formatAmps(amps) + (worst.when.empty() ? "" : " " + worst.when) + ", more than the 25 mA it can take.";
      return s + " Fix: " + ledResistorFix(study, *led);
    }
    return s + " Fix: put a resistor between each LED and the supply, with nothing else on the node between them.";
  }
  return "Have a look at this: " + message;
}

// Causes before their consequences: a short, a broken part or a loose lead before the solver's complaint.
int findingRank(const std::string& message) {
  // The ranks are used for sorting, and rank 0 also makes explainFindings write "Safety first:",
  // so another message given rank 0 would get that prefix too. Unknown messages go last.
  const std::string m = lowercased(message);
  if (m.find("short-circuited") != std::string::npos) return 0;
  if (m.find("out of its valid resistance range") != std::string::npos) return 1;
  if (m.find("no current-limiting resistor") != std::string::npos) return 2;
  if (m.find("has an unconnected terminal") != std::string::npos) return 3;
  if (m.find("no power source") != std::string::npos) return 4;
  if (m.find("isn't wired to anything") != std::string::npos) return 5;
  if (m.find("singular matrix") != std::string::npos || m.find("did not converge") != std::string::npos) return 6;
  return 7;
}

// --- Board pins ---


// The board pins on any node of the part, signal pins only, the analog ones first.
std::vector<std::string> signalPinsOf(const CircuitStudy& study, size_t part);

bool allDigits(std::string_view s) {
  // Empty text is refused explicitly, because all_of is true for an empty range.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A board pin the question names ("A0", "D13", "pin 13", "GPIO 34"): its label as a sketch turns it
// into one (a number n is Dn), and the words the learner used.
struct PinMention {
  std::string label;
  std::string said;
};

// Collects pins in the order they are named, each label once. "Is A0 or pin 13 high?" gives the
// labels A0 and D13, said as "A0" and "pin 13", so the answer can use the learner's words and
// still look up the board's label.
std::vector<PinMention> pinsIn(const Words& q) {
  std::vector<PinMention> out;
  const auto add = [&](std::string label, std::string said) {
    for (auto& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (std::none_of(out.begin(), out.end(), [&](const PinMention& p) { return p.label == label; })) {
      out.push_back({std::move(label), std::move(said)});
    }
  };
  for (size_t i = 0; i < q.size(); ++i) {
    const std::string& w = q[i];
    // Two or three characters only, so "a0" and "d13" count and longer words do not. The digits
    // after the letter rule out words such as "do" and "and".
    if (w.size() >= 2 && w.size() <= 3 && (w[0] == 'a' || w[0] == 'd') && allDigits(std::string_view(w).substr(1))) {
      add(w, w);
    } else if (w.size() > 4 && w.rfind("gpio", 0) == 0 && allDigits(std::string_view(w).substr(4))) {
      add("D" + w.substr(4), "GPIO " + w.substr(4));
    } else if ((w == "pin" || w == "gpio" || w == "io") && i + 1 < q.size()) {
      const std::string& n = q[i + 1];
      // Looks one word ahead for the number. In "pin d13" the next word is not all digits, and it
      // is picked up on its own in the next round.
      if (allDigits(n) && n.size() <= 3) add("D" + n, (w == "pin" ? "pin " : "GPIO ") + n);
    }
  }
  for (auto& p : out) {
    // Short forms were stored as typed, in lower case; they are replaced by the label so that "a0"
    // reads back as "A0". Forms with "pin" or "GPIO" are longer than three characters and stay.
    if (p.said.size() <= 3) p.said = p.label;
  }
  return out;
}

std::optional<size_t> terminalNamed(const Component& c, std::string_view label) {
  for (size_t t = 0; t < c.terminals.size(); ++t) {
    if (c.terminals[t].label && *c.terminals[t].label == label) return t;
  }
  return std::nullopt;
}

// The voltage of a board's terminal above its GND in a solve, as the sketch reads it.
std::optional<double> pinVolts(const CircuitStudy& study, const SolveResult& solve, size_t board, size_t terminal) {
  // Solved voltages are relative to the circuit's reference, while a board measures from its own
  // GND, so the difference is taken. Without a GND terminal or a voltage on it, 0 is subtracted.
  // An empty result means that the pin itself has no voltage.
  const auto v = terminalVoltageIn(study, solve, board, terminal);
  if (!v) return std::nullopt;
  const auto gnd = terminalNamed(*study.parts()[board], "GND");
  const auto reference = gnd ? terminalVoltageIn(study, solve, board, *gnd) : std::nullopt;
  return *v - reference.value_or(0);
}

// "analogRead(A0) gives 512 and digitalRead(A0) gives 1": what the board's runtime makes of the voltage.
std::string readingsAt(const std::string& pin, double volts) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f", analogReading(volts));
  return "analogRead(" + pin + ") gives " + text + " (0-" + std::to_string(static_cast<int>(ANALOG_READ_MAX)) +
         " for 0-3.3 V) and digitalRead(" + pin + ") gives " + std::to_string(digitalReading(volts)) +
         " (1 from 1.65 V up)";
}

std::string answerPin(const std::vector<PinMention>& named, const CircuitStudy& study) {
  // The list of pins must not be empty, as its first entry is quoted here. With several boards,
  // the first one in the circuit is the one asked about.
  const auto boards = partsOfType(study, "esp32");
  if (boards.empty()) {
    return "There is no ESP32 in this circuit, so there is no " + named.front().said + " to read. Drag an ESP32 from the "
           "palette and wire your part to one of its pins.";
  }
  std::string out;
  for (size_t k = 0; k < named.size() && k < 4; ++k) {
    const PinMention& pin = named[k];
    if (k) out += "\n";
    const size_t board = boards.front();
    const auto terminal = terminalNamed(*study.parts()[board], pin.label);
    // Power pins are refused even though the board has a terminal of that name, since a sketch
    // cannot read them. The bad name gets its own line and the loop goes on with the rest.
    if (!terminal || !isSignalPin(pin.label)) {
      out += pin.said + " isn't a pin of this ESP32 board: it has D0 to D13 and A0 to A7 (in a sketch, a plain number n "
             "means Dn, so 13 is D13).";
      continue;
    }
    // A pin the sketch drives: both states.
    const auto driven = std::find_if(study.pins.begin(), study.pins.end(), [&](const BoardPin& p) {
      return p.board == board && p.terminal == *terminal;
    });
    if (driven != study.pins.end()) {
      const size_t index = static_cast<size_t>(driven - study.pins.begin());
      const SolveResult& high = study.pinHigh[index];
      out += pin.label + " is an output the sketch drives: when it is HIGH it is at " +
             formatVolts(pinVolts(study, high, board, *terminal).value_or(LOGIC_HIGH_VOLTS)) + " and gives " +
             formatAmps(pinCurrent(study, high, *driven)) + "; when it is LOW it is at 0 V and gives nothing.";
      for (size_t i = 0; i < study.parts().size(); ++i) {
        const Component& c = *study.parts()[i];
        if (c.type == "led" && isRunning(c, currentIn(high, c))) {
          out += " " + capitalized(partName(study, i)) + " lights while it is HIGH.";
          break;
        }
      }
      continue;
    }
    // Asked before the convergence check, because an unwired pin has a definite answer even when
    // the rest of the circuit cannot be solved.
    if (neighboursOf(study, board, *terminal) == 0) {
      out += "Nothing is wired to " + pin.label + ", so the sketch reads it as 0 V: " + readingsAt(pin.label, 0) + ".";
      continue;
    }
    if (!study.solve.converged) {
      out += "The simulator can't solve the circuit right now, so " + pin.label + " has no voltage to read. " + solveFailureText(study);
      continue;
    }
    const double volts = pinVolts(study, study.solve, board, *terminal).value_or(0);
    out += pin.label + " is at " + formatVolts(volts) + " (from the board's GND), so " + readingsAt(pin.label, volts) + ".";
    // Leaves 0.3 V of room above full scale. The warning is put in front of everything written so
    // far, so it leads the answer even when this is the third pin named.
    if (volts > ANALOG_FULL_SCALE_VOLTS + 0.3) {
      out = "Safety first: " + pin.label + " gets " + formatVolts(volts) + ", more than the 3.3 V an ESP32 pin can take: a real "
            "board would be damaged. Fix: feed it through a voltage divider so it stays at 3.3 V or below.\n" + out;
    } else if (volts < -0.3) {
      out += " A pin below 0 V reads 0; on a real board a negative voltage harms the pin.";
    }
    // What sets it: a switch or button in its circuit, as it stands now.
    for (size_t i = 0; i < study.parts().size(); ++i) {
      const Component& c = *study.parts()[i];
      // The voltage holds for the present position of a switch, so the first switch-like part is
      // mentioned with its state; one is enough to say that the reading can change.
      if (!isClosedBased(c.type)) continue;
      out += " That is with " + partName(study, i) + " " + getValueLabel(c) + " as it is now.";
      break;
    }
  }
  return out;
}

// --- What if ---

enum class Change { Open, Close, Remove, Bridge };

// Parts are matched between two studies by id, because taking one out moves the indexes of those
// after it.
std::optional<size_t> indexOfId(const CircuitStudy& study, const std::string& id) {
  for (size_t i = 0; i < study.parts().size(); ++i) {
    if (study.parts()[i]->id == id) return i;
  }
  return std::nullopt;
}

// The solve in which a part lights: as it stands, or with the pin HIGH that lights it ("D13").
struct Lit {
  const SolveResult* solve;
  std::string when;
};

Lit litIn(const CircuitStudy& study, size_t part) {
  const Component& c = *study.parts()[part];
  // The base solve is tried first, then each pin in turn. A part that lights in none of them is
  // reported against the base solve with an empty name, which the caller reads as no pin involved.
  if (isRunning(c, currentThrough(study, part))) return {&study.solve, ""};
  for (size_t k = 0; k < study.pins.size(); ++k) {
    if (isRunning(c, currentIn(study.pinHigh[k], c))) return {&study.pinHigh[k], study.pins[k].name};
  }
  return {&study.solve, ""};
}

// The same way of running in another study: the pin of that name HIGH, or as it stands.
Lit sameAs(const CircuitStudy& study, const std::string& when) {
  // An empty name skips the loop. If the named pin is not among the changed circuit's driven pins,
  // the base solve is used, which shows the part as it is without that pin.
  for (size_t k = 0; k < study.pins.size() && !when.empty(); ++k) {
    if (study.pins[k].name == when) return {&study.pinHigh[k], when};
  }
  return {&study.solve, ""};
}

std::string darkWord(std::string_view type) {
  if (type == "motor") return "stops";
  if (type == "buzzer") return "goes quiet";
  return "goes dark";
}

std::string onWord(std::string_view type) {
  if (type == "motor") return "starts turning";
  if (type == "buzzer") return "starts sounding";
  return "lights up";
}

// What changes between the study and the changed one, for the learner: lamps, motors and buzzers,
// else what the supply gives.
std::string changesBetween(const CircuitStudy& before, const CircuitStudy& after) {
  if (!after.solve.converged) {
    std::string why = solveFailureText(after);
    while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
    return "the simulator can't solve the circuit any more: " + why;
  }
  std::vector<std::string> changes;
  for (size_t i = 0; i < before.parts().size() && changes.size() < 4; ++i) {
    const Component& c = *before.parts()[i];
    if (!isIndicator(c.type)) continue;
    const auto j = indexOfId(after, c.id);
    if (!j) continue;
    const Lit was = litIn(before, i);
    const Lit will = sameAs(after, was.when);
    // A part swapped for another kind: what the new one does in its place.
    const Component& now = *after.parts()[*j];
    if (now.type != c.type) {
      const double amps = currentIn(*will.solve, now);
      changes.push_back("the " + partKind(now.type) + " in place of " + partName(before, i) + " " +
                        (isRunning(now, amps) ? onWord(now.type) + " with " + formatAmps(amps)
                                              : "stays " + std::string(now.type == "motor" ? "still" : now.type == "buzzer" ? "quiet" : "dark") +
                                                    " (" + formatAmps(amps) + ")"));
      continue;
    }
    const double a = currentIn(*was.solve, c), b = currentIn(*will.solve, c);
    const bool on = isRunning(c, a), onAfter = isRunning(c, b);
    std::string s = partName(before, i) + " ";
    if (on && !onAfter) s += darkWord(c.type) + ": " + formatAmps(b) + " instead of " + formatAmps(a);
    else if (!on && onAfter) s += onWord(c.type) + " with " + formatAmps(b) + " (now " + formatAmps(a) + ")";
    else if (on && std::fabs(b - a) > 0.05 * a)
      s += std::string(b > a ? (c.type == "motor" ? "turns faster" : "gets brighter") : (c.type == "motor" ? "turns slower" : "gets dimmer")) +
           ": " + formatAmps(b) + " instead of " + formatAmps(a);
    else if (on) s += "stays on with " + formatAmps(b);
    else s += "stays " + std::string(c.type == "motor" ? "still" : c.type == "buzzer" ? "quiet" : "dark");
    if (!was.when.empty()) s += " while " + was.when + " is HIGH";
    changes.push_back(s);
  }
  // A part added, or put in place of another kind.
  for (size_t j = 0; j < after.parts().size() && changes.size() < 5; ++j) {
    const Component& c = *after.parts()[j];
    const auto i = indexOfId(before, c.id);
    if (!isIndicator(c.type) || (i && before.parts()[*i]->type == c.type)) continue;
    if (i && isIndicator(before.parts()[*i]->type)) continue;  // told above
    const double amps = currentIn(after.solve, c);
    changes.push_back((i ? "the " + partKind(c.type) + " in place of " + partName(before, *i) : "the new " + partKind(c.type)) + " " +
                      (isRunning(c, amps) ? onWord(c.type) + " with " + formatAmps(amps)
                                          : "stays " + std::string(c.type == "motor" ? "still" : c.type == "buzzer" ? "quiet" : "dark") +
                                                " (" + formatAmps(amps) + ")"));
  }
  // What the meters show, before and after.
  for (size_t i = 0, meters = 0; i < before.parts().size() && meters < 3; ++i) {
    const Component& c = *before.parts()[i];
    if (partRole(c.type) != PartRole::Meter) continue;
    const auto j = indexOfId(after, c.id);
    if (!j || !before.solve.converged) continue;
    ++meters;
    const auto was = meterReading(c, before.solve.branchCurrent(c.id).value_or(0));
    const auto will = meterReading(*after.parts()[*j], after.solve.branchCurrent(c.id).value_or(0));
    if (!was || !will) continue;
    const double a = before.solve.branchCurrent(c.id).value_or(0), b = after.solve.branchCurrent(c.id).value_or(0);
    const bool up = std::fabs(b) > std::fabs(a);
    changes.push_back(partName(before, i) + (*was == *will ? " still reads " + *will
                                                           : std::string(up ? " goes up" : " goes down") + " from " + *was + " to " + *will));
  }
  if (changes.empty()) {
    for (size_t i = 0; i < before.parts().size(); ++i) {
      if (!isVoltageSource(before.parts()[i]->type)) continue;
      const auto j = indexOfId(after, before.parts()[i]->id);
      if (!j) continue;
      changes.push_back(partName(before, i) + " gives " + formatAmps(currentIn(after.solve, *after.parts()[*j])) + " instead of " +
                        formatAmps(currentThrough(before, i)));
      break;
    }
  }
  if (changes.empty()) return "nothing the simulator measures changes";
  std::string out;
  for (size_t k = 0; k < changes.size(); ++k) out += (k ? "; " : "") + changes[k];
  return out;
}

// The dangers the change brings that the circuit does not have now.
std::string newDangers(const CircuitStudy& before, const CircuitStudy& after) {
  std::string out;
  for (const auto& d : after.dangers) {
    if (!d.hazard) continue;
    // The same danger with other numbers (an LED drawing more still) is told again.
    const bool already = std::any_of(before.dangers.begin(), before.dangers.end(), [&](const Danger& e) { return e.text == d.text; });
    if (!already) out += (out.empty() ? "" : " ") + d.text;
  }
  return out;
}

// What closing every open switch and button would bring: "if you then close the switch, " and the
// dangers of that circuit; empty when nothing is open or nothing would be in danger.
std::string dangerOnceSwitched(const CircuitStudy& study, std::string_view then) {
  Circuit closed = study.circuit;
  std::vector<std::string> said;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const Component& c = *study.parts()[i];
    if (!isSwitchRole(c.type) || c.properties.boolean("closed").value_or(true)) continue;
    closed = switchedPart(closed, i, true);
    said.push_back((c.type == "pushbutton" ? "press " : "close ") + partName(study, i));
  }
  if (said.empty()) return "";
  const CircuitStudy after = studyCircuit(closed, study.totalComponents);
  if (!after.hasHazard()) return "";
  std::string list;
  for (size_t k = 0; k < said.size(); ++k) list += (k == 0 ? "" : k + 1 == said.size() ? " and " : ", ") + said[k];
  std::string dangers;
  for (const auto& d : after.dangers) {
    if (d.hazard) dangers += " " + d.text + " Fix: " + d.fix;
  }
  return "if you " + std::string(then) + list + ", " + changesBetween(study, after) + ". Danger:" + dangers;
}

// The first matching group wins. Bridging comes first, since "replace the resistor with a wire"
// may also speak of removing it. Opening comes before closing, so "release the pressed button" is
// read as letting go although "pressed" is in it.
std::optional<Change> changeIn(const Words& q) {
  if (hasAny(q, {"with a wire", "bypass", "short out", "short it", "jumper across", "wire across"})) return Change::Bridge;
  if (hasAny(q, {"remove", "removed", "take out", "took out", "take away", "taken out", "without", "disconnect",
                 "disconnected", "unplug", "pull out", "delete", "leave out"}) ||
      (hasAny(q, {"take", "took", "pull", "leave", "left"}) && has(q, "out"))) {
    return Change::Remove;
  }
  if (hasAny(q, {"release", "released", "let go", "unpress", "open", "opened", "turn off the switch", "switch off", "flip off"})) {
    return Change::Open;
  }
  if (hasAny(q, {"press", "pressed", "push", "pushed", "hold", "close", "closed", "turn on the switch", "switch on", "flip on"})) {
    return Change::Close;
  }
  return std::nullopt;
}

bool asksWhatIf(const Words& q) {
  return hasAny(q, {"what happens if", "what happens when", "what if", "what would happen", "what will happen", "if i",
                    "when i", "what happens to", "should i"}) && changeIn(q).has_value();
}

std::string answerWhatIf(const Question& question, const Mentions& mentions, const CircuitStudy& study) {
  const auto change = changeIn(question.words);
  if (!change || study.empty()) return "";
  const bool switching = *change == Change::Open || *change == Change::Close;
  std::optional<size_t> part;
  for (const size_t i : mentions.parts) {
    if (!switching || isClosedBased(study.parts()[i]->type)) {
      part = i;
      break;
    }
  }
  if (!part && switching && mentions.parts.empty()) {
    std::vector<size_t> switches;
    for (size_t i = 0; i < study.parts().size(); ++i) {
      if (isClosedBased(study.parts()[i]->type)) switches.push_back(i);
    }
    if (switches.size() == 1) part = switches.front();
  }
  if (!mentions.missing.empty() && mentions.parts.empty()) return notInCircuit(study, mentions.missing.front());
  if (!part) return "";
  const Component& c = *study.parts()[*part];
  const std::string name = partName(study, *part);
  const bool button = c.type == "pushbutton";
  std::string out;
  const auto say = [&](const std::string& what, const Circuit& changed) {
    const CircuitStudy after = studyChanged(study, changed);
    std::string s = "If you " + what + ", " + changesBetween(study, after) + ".";
    const std::string danger = newDangers(study, after);
    if (!danger.empty()) s += " Danger: " + danger;
    return capitalized(s);
  };
  if (switching) {
    bool closed = *change == Change::Close;
    const bool now = c.properties.boolean("closed").value_or(false);
    const std::string verbClose = button ? "press " + name : "close " + name;
    const std::string verbOpen = button ? "let go of " + name : "open " + name;
    if (now == closed) {
      out = capitalized(name) + " is already " + std::string(closed ? (button ? "pressed (closed)" : "closed") : (button ? "released (open)" : "open")) +
            ", as the circuit is now. ";
      closed = !closed;
    }
    const Circuit changed = switchedPart(study.circuit, *part, closed);
    out += say(closed ? verbClose : verbOpen, changed);
    // A pin the part sets is what the sketch sees of it.
    const auto boards = partsOfType(study, "esp32");
    const auto pins = signalPinsOf(study, *part);
    if (!boards.empty() && !pins.empty()) {
      const CircuitStudy after = studyChanged(study, changed);
      const auto terminal = terminalNamed(*study.parts()[boards.front()], pins.front());
      const auto board = indexOfId(after, study.parts()[boards.front()]->id);
      if (terminal && board && study.solve.converged && after.solve.converged) {
        const double was = pinVolts(study, study.solve, boards.front(), *terminal).value_or(0);
        const double will = pinVolts(after, after.solve, *board, *terminal).value_or(0);
        out += " " + pins.front() + " goes from " + formatVolts(was) + " to " + formatVolts(will) + ", so digitalRead(" + pins.front() +
               ") gives " + std::to_string(digitalReading(will)) + " instead of " + std::to_string(digitalReading(was)) +
               ": that is what the sketch sees.";
      }
    }
    return out;
  }
  if (study.graph.terminalCount(*part) < 2 && *change == Change::Bridge) return "";
  if (*change == Change::Bridge) return say("put a wire across " + name, bridgedPart(study.circuit, *study.parts()[*part]));
  out = say("take " + name + " out and leave a gap", withoutPart(study, *part));
  // Taking out a resistor: the learner may mean joining the gap, which is what harms an LED.
  if (isResistanceBased(c.type) && study.graph.terminalCount(*part) >= 2) {
    const CircuitStudy bridged = studyCircuit(bridgedPart(study.circuit, *study.parts()[*part]), study.totalComponents);
    const std::string danger = newDangers(study, bridged);
    out += "\nIf you join the gap with a wire instead, " + changesBetween(study, bridged) + ".";
    if (!danger.empty()) {
      out += " Danger: " + danger + " Keep " + name + ": it is what limits the current.";
    } else if (const std::string later = dangerOnceSwitched(bridged); !later.empty()) {
      out += "\n" + capitalized(later) + " Keep " + name + ": it is what limits the current.";
    }
  }
  return out;
}

// --- Another value for a resistor ("can I use a 100 ohm resistor?") ---

// A resistance written in the question: "100 ohm", "1k", "4.7 kΩ", "220Ω". A bare number is not one.
std::optional<double> resistanceIn(const std::string& raw) {
  // Checks the bound itself, so callers may ask about the position just past the end.
  const auto letter = [&](size_t i) { return i < raw.size() && std::isalpha(static_cast<unsigned char>(raw[i])); };
  for (size_t i = 0; i < raw.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(raw[i])) || (i > 0 && (std::isalnum(static_cast<unsigned char>(raw[i - 1])) || raw[i - 1] == '.'))) continue;
    size_t j = i;
    while (j < raw.size() && (std::isdigit(static_cast<unsigned char>(raw[j])) || raw[j] == '.')) ++j;
    const double number = std::strtod(raw.substr(i, j - i).c_str(), nullptr);
    size_t k = j;
    while (k < raw.size() && raw[k] == ' ') ++k;
    double scale = 1;
    bool unit = false;
    // A prefix counts when no letter follows it or "ohm" does. "1k" gives 1000 and "4.7 kohm"
    // gives 4700; "2 kits" and "100 ma" are turned away because another letter follows. The text
    // is lower-cased, so m is taken as mega.
    if (k < raw.size() && (raw[k] == 'k' || raw[k] == 'm') && (!letter(k + 1) || raw.compare(k + 1, 3, "ohm") == 0)) {
      scale = raw[k] == 'k' ? 1e3 : 1e6;
      unit = true;
      ++k;
      while (k < raw.size() && raw[k] == ' ') ++k;
    }
    // Position k may equal the length here, which compare accepts. Without a prefix or an ohm sign
    // the number is ignored, so the 2 in "2 resistors" is no resistance.
    if (raw.compare(k, 3, "ohm") == 0 || raw.compare(k, 2, "\xCE\xA9") == 0) unit = true;
    if (unit && number > 0) return number * scale;
    i = j;
  }
  return std::nullopt;
}

bool asksValueChange(const Question& question) {
  // A phrase alone is too weak, since "would" and "will" are common; the resistance in the text is
  // what makes it this kind of question.
  return hasAny(question.words, {"can i use", "could i use", "should i use", "what if", "what happens if", "what about", "if i use",
                                 "if i change", "if i put", "if i swap", "instead", "would", "will"}) &&
         resistanceIn(question.raw).has_value();
}

std::string answerValueChange(const Question& question, const Mentions& mentions, const CircuitStudy& study) {
  const auto ohms = resistanceIn(question.raw);
  if (!ohms || study.empty()) return "";
  std::optional<size_t> part;
  for (const size_t i : mentions.parts) {
    if (study.parts()[i]->type == "resistor") {
      part = i;
      break;
    }
  }
  if (!part) {
    const auto resistors = partsOfType(study, "resistor");
    // With several resistors and none named, it is unclear which is to change, so nothing is
    // returned and the question moves on.
    if (resistors.size() != 1) return "";
    part = resistors.front();
  }
  ComponentList parts = study.parts();
  // As in switchedPart, the component is copied before its value is set, so the original study
  // stays as it was.
  auto copy = std::make_shared<Component>(*parts[*part]);
  copy->properties.set("resistance", *ohms);
  parts[*part] = copy;
  const CircuitStudy after = studyCircuit(Circuit(std::make_shared<const ComponentList>(std::move(parts)), study.circuit.wires),
                                          study.totalComponents);
  const std::string name = partName(study, *part);
  std::string out = capitalized("if you use " + formatOhms(*ohms) + " for " + name + ", " + changesBetween(study, after) + ".");
  // The ranges come from the changed circuit's graph. A value outside its range makes the solver
  // treat the resistor as open, and the changes told above then show a dark LED; this sentence
  // gives the reason.
  const auto ranges = effectiveRanges(after.graph);
  if (const auto range = ranges.find(copy->id); range != ranges.end() && (*ohms < range->second.min || *ohms > range->second.max)) {
    out += " " + formatOhms(*ohms) + " is outside the " + formatOhmsRange(range->second) +
           " the simulator accepts for this resistor here, so it treats it as broken (open) and no current flows through it.";
  }
  const std::string danger = newDangers(study, after);
  if (!danger.empty()) out += " Danger: " + danger;
  return out;
}

// --- How fast it blinks ---

std::string periodWords(double periodMs) {
  // Expects a period above zero. 100 ms is called a flicker of about 10 times a second, 500 ms
  // gives 2 a second, 700 ms is 1.43 a second and rounds to once, and 2000 ms gives once every 2
  // seconds.
  const double perSecond = 1000 / periodMs;
  if (periodMs < 150) return "so fast it looks like a flicker (about " + std::to_string(std::lround(perSecond)) + " times a second)";
  if (perSecond >= 1.5) return "about " + std::to_string(std::lround(perSecond)) + " times a second";
  if (periodMs <= 1400) return "about once a second";
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", periodMs / 1000);
  return std::string("about once every ") + text + " seconds";
}

std::string msWords(double ms) {
  char text[32];
  // Changes unit at one second: 500 prints as "500 ms", 1500 as "1.5 s".
  if (ms < 1000) std::snprintf(text, sizeof text, "%.4g ms", ms);
  else std::snprintf(text, sizeof text, "%.3g s", ms / 1000);
  return text;
}

// Runs the sketch of the board that drives the lamp and tells its rhythm.
constexpr SketchRunLimits BLINK_RUN{10000, 100, true, 400, 2000000};

std::string answerBlinkRate(const Mentions& mentions, const CircuitStudy& study, const std::vector<BoardSketch>& sketches) {
  std::optional<size_t> lamp;
  for (const size_t i : mentions.parts) {
    if (isIndicator(study.parts()[i]->type)) {
      lamp = i;
      break;
    }
  }
  for (size_t i = 0; i < study.parts().size() && !lamp; ++i) {
    if (study.parts()[i]->type == "led") lamp = i;
  }
  if (!lamp) return "There is no LED in this circuit to blink.";
  const Component& c = *study.parts()[*lamp];
  const std::string name = partName(study, *lamp);
  std::optional<size_t> pin;
  for (size_t k = 0; k < study.pins.size() && !pin; ++k) {
    if (isRunning(c, currentIn(study.pinHigh[k], c))) pin = k;
  }
  if (!pin) {
    if (!study.solve.converged) return capitalized(name) + " doesn't blink: " + unsolvable(study);
    const double amps = currentThrough(study, *lamp);
    if (isRunning(c, amps)) {
      return capitalized(name) + " doesn't blink: no board pin drives it, so it stays on steadily with " + formatAmps(amps) +
             ". To blink it, wire it from an ESP32 pin (e.g. D13) through a resistor to GND and let the sketch switch the pin.";
    }
    return capitalized(name) + " doesn't blink: no board pin can light it, and it is dark now. " + darkCause(study, *lamp, scenarioFor(study, *lamp));
  }
  const BoardPin& boardPin = study.pins[*pin];
  const Component& board = *study.parts()[boardPin.board];
  const std::string label = board.terminals[boardPin.terminal].label.value_or(boardPin.name);
  const double litAmps = currentIn(study.pinHigh[*pin], c);
  const auto sketch = std::find_if(sketches.begin(), sketches.end(), [&](const BoardSketch& s) { return s.boardId == board.id; });
  if (sketch == sketches.end()) {
    return "I can't see the sketch (it didn't come with the question), so I can't time it. " + capitalized(name) + " is on " +
           label + ": it lights with " + formatAmps(litAmps) + " while the sketch drives " + label + " HIGH. For once a second, "
           "loop() does digitalWrite(" + label + ", HIGH); delay(500); digitalWrite(" + label + ", LOW); delay(500);";
  }
  const SketchRun run = runSketch(sketch->code, BLINK_RUN);
  const PinTrace* trace = run.trace(label);
  const std::string lit = " (it gets " + formatAmps(litAmps) + " while " + label + " is HIGH)";
  std::string out;
  if (trace) {
    if (const auto blink = blinkingOf(*trace)) {
      out = capitalized(name) + " blinks " + periodWords(blink->onMs + blink->offMs) + ": on " + msWords(blink->onMs) + ", off " +
            msWords(blink->offMs) + ". That is from running the sketch at the normal simulation speed, where " + label +
            " follows the delays, on a step every " + msWords(BLINK_RUN.tickMs) + lit + ".";
    } else {
      std::set<double> levels;
      for (const auto& l : trace->levels) levels.insert(l.volts);
      const double last = trace->levels.back().volts;
      if (levels.size() > 2) {
        out = capitalized(name) + " doesn't blink: the sketch changes " + label + " through " + std::to_string(levels.size()) +
              " levels (analogWrite), so it fades rather than switching on and off.";
      } else if (trace->levels.size() > 2) {
        // No one rhythm (Morse code, a traffic light): the lengths of its on and off spells, and their order.
        std::vector<std::pair<bool, double>> spells;
        for (size_t k = 0; k + 1 < trace->levels.size(); ++k) {
          const bool on = trace->levels[k].volts >= 1.65;
          const double length = trace->levels[k + 1].atMs - trace->levels[k].atMs;
          if (!spells.empty() && spells.back().first == on) spells.back().second += length;
          else spells.push_back({on, length});
        }
        std::set<double> ons, offs;
        for (const auto& [on, length] : spells) (on ? ons : offs).insert(std::round(length / 10) * 10);
        const auto list = [](const std::set<double>& lengths) {
          std::string t;
          size_t k = 0;
          for (const double l : lengths) t += (k++ == 0 ? "" : k == lengths.size() ? " or " : ", ") + msWords(l);
          return t;
        };
        const bool flicker = !ons.empty() && *ons.rbegin() < 100;
        out = capitalized(name) + " switches on and off " + std::to_string(trace->levels.size() - 1) + " times in the first " +
              msWords(run.ranMs) + ", without one steady rhythm" + (flicker ? ", so fast it flickers" : "") + ".";
        if (!ons.empty()) out += " It stays on for " + list(ons) + " at a time";
        if (!offs.empty()) out += std::string(ons.empty() ? " It stays" : ", and") + " off for " + list(offs);
        out += ". In order: ";
        for (size_t k = 0; k < spells.size() && k < 10; ++k) out += (k ? ", " : "") + std::string(spells[k].first ? "on " : "off ") + msWords(spells[k].second);
        out += spells.size() > 10 ? ", …" : ".";
      } else if (last >= 1.65) {
        out = capitalized(name) + " doesn't blink: the sketch drives " + label + " HIGH and keeps it there, so it stays on" + lit + ".";
      } else {
        out = capitalized(name) + " doesn't blink: the sketch keeps " + label + " LOW, so it stays dark.";
      }
    }
  } else {
    out = capitalized(name) + " doesn't blink: the sketch never drives " + label + ", so it stays dark.";
  }
  if (run.error) {
    out += " The sketch stops " + (run.stoppedAtMs < 1000 ? std::string("right away") : "after " + msWords(run.stoppedAtMs)) +
           " with \u201C" + *run.error + "\u201D" + (run.errorLine > 0 ? " at line " + std::to_string(run.errorLine) : "") +
           ": press Review with AI on the board for the fix.";
  } else if (run.cutShort) {
    out += " (I ran its first " + msWords(run.ranMs) + " only.)";
  }
  return out;
}

// --- How to do something with a part, in the sketch ---

std::vector<std::string> signalPinsOf(const CircuitStudy& study, size_t part) {
  std::vector<std::string> out;
  for (size_t t = 0; t < study.graph.terminalCount(part); ++t) {
    const int node = study.graph.node(part, t);
    for (size_t b = 0; b < study.parts().size(); ++b) {
      const Component& board = *study.parts()[b];
      // The part may itself be a board; its own pins are not what it is wired to.
      if (board.type != "esp32" || b == part) continue;
      for (size_t bt = 0; bt < board.terminals.size() && bt < study.graph.terminalCount(b); ++bt) {
        const auto& label = board.terminals[bt].label;
        // A negative node means unconnected. Two unconnected terminals share that number, so
        // comparing without this test would join them.
        if (node >= 0 && study.graph.node(b, bt) == node && label && isSignalPin(*label) &&
            std::find(out.begin(), out.end(), *label) == out.end()) {
          out.push_back(*label);
        }
      }
    }
  }
  // A divider's middle point may reach both an analog and a digital pin, and callers use the first
  // entry. Stable sorting keeps wiring order within each group.
  std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return a[0] == 'A' && b[0] != 'A'; });
  return out;
}

std::optional<size_t> firstOf(const CircuitStudy& study, const Mentions& mentions, std::initializer_list<std::string_view> types) {
  // A part the question names wins over an earlier one in the circuit; only if none of the named
  // parts fits does the first of a fitting type anywhere count.
  for (const size_t i : mentions.parts) {
    for (const auto t : types) {
      if (study.parts()[i]->type == t) return i;
    }
  }
  for (size_t i = 0; i < study.parts().size(); ++i) {
    for (const auto t : types) {
      if (study.parts()[i]->type == t) return i;
    }
  }
  return std::nullopt;
}

bool namesType(const Mentions& mentions, std::initializer_list<std::string_view> types) {
  return std::any_of(mentions.types.begin(), mentions.types.end(), [&](std::string_view t) {
    return std::find(types.begin(), types.end(), t) != types.end();
  });
}

// A note after an example, on a line of its own.
std::string asLine(const std::string& note) { return note.empty() ? note : "\n" + note.substr(note.find_first_not_of(' ')); }

std::string oledHowTo(const Question& question, const CircuitStudy& study, std::optional<size_t> oled) {
  const Words& q = question.words;
  std::string out;
  // Shape words choose the drawing example, anything else the text example. The wiring note after
  // it is the same for both.
  if (hasAny(q, {"line", "circle", "rectangle", "rect", "box", "square", "pixel", "shape", "border", "frame"})) {
    out = "Draw shapes on the display and then show them with display.display():\n"
          "display.clearDisplay();\n"
          "display.drawLine(0, 0, 127, 63, SSD1306_WHITE);\n"
          "display.drawCircle(64, 32, 10, SSD1306_WHITE);\n"
          "display.display();\n"
          "There are also drawPixel(x, y, colour), drawRect and fillRect(x, y, w, h, colour) and fillScreen(colour); the "
          "screen is 128 x 64 pixels, (0, 0) at the top left. The simulated display has no fillCircle, drawBitmap or "
          "setRotation.";
  } else {
    out = "Print the text on the display and then show it with display.display():\n"
          "display.clearDisplay();\n"
          "display.setCursor(0, 0);\n"
          "display.println(\"Hello!\");\n"
          "display.display();\n"
          "display.setTextSize(2) before printing makes the letters twice as big; setCursor(x, y) takes pixels on the "
          "128 x 64 screen.";
  }
  // Three states, each with its own note: no display, a display on the wrong pins, and one wired
  // correctly. The example code comes first in each case, as it holds regardless.
  if (!oled) {
    out += " There's no OLED in your circuit yet: add a 0.96\" OLED and wire GND to the ESP32's GND, VCC to 3V3, SCL to "
           "SCL and SDA to SDA.";
  } else if (boardPinOn(study, *oled, "SCL") != std::optional<std::string>("SCL") ||
             boardPinOn(study, *oled, "SDA") != std::optional<std::string>("SDA")) {
    out += " Wire the OLED's SCL to the ESP32's SCL and its SDA to SDA first, or nothing shows.";
  } else {
    out += " Your OLED's SCL and SDA go to the ESP32's SCL and SDA, so it shows there.";
  }
  return out;
}

std::string distanceHowTo(const CircuitStudy& study, std::optional<size_t> sensor) {
  // Default pins for the example. Each is replaced on its own when the sensor's leg is on a usable
  // pin, so the code shows the learner's real wiring where it exists and a suggestion where it
  // does not.
  std::string trig = "D6", echo = "D7";
  std::string note;
  if (sensor) {
    const auto t = boardPinOn(study, *sensor, "TRIG"), e = boardPinOn(study, *sensor, "ECHO");
    if (t && isSignalPin(*t)) trig = *t;
    if (e && isSignalPin(*e)) echo = *e;
    // Uses the names settled just above, so the wiring advice and the code agree. A leg on a power
    // pin counts as not wired.
    if (!t || !e || !isSignalPin(*t) || !isSignalPin(*e)) note = " Wire the sensor's TRIG to " + trig + " and ECHO to " + echo + " first.";
    else if (const auto cm = study.parts()[*sensor]->properties.number("distance")) {
      char text[64];
      // Converts the set distance into the time pulseIn returns, so the learner can check the
      // example's division by 58 against a real number.
      std::snprintf(text, sizeof text, "%.6g", *cm * ECHO_MICROSECONDS_PER_CM);
      note = " With the sensor set to " + getValueLabel(*study.parts()[*sensor]) + ", pulseIn gives " + text + " here.";
    }
  } else {
    note = " There's no ultrasonic sensor in your circuit yet: add one and wire VCC to 5V, GND to GND, TRIG to " + trig +
           " and ECHO to " + echo + ".";
  }
  return "Send a short pulse on TRIG, time the echo on ECHO, and divide by 58 for centimetres (pinMode(" + trig +
         ", OUTPUT); in setup()):\n"
         "digitalWrite(" + trig + ", HIGH);\n"
         "delayMicroseconds(10);\n"
         "digitalWrite(" + trig + ", LOW);\n"
         "float cm = pulseIn(" + echo + ", HIGH) / 58.0;" + asLine(note);
}

std::string buttonHowTo(const CircuitStudy& study, std::optional<size_t> button) {
  std::string pin = "D2";
  std::string note;
  if (!button) {
    note = " There's no button in your circuit yet: wire one from 3V3 to " + pin + ", and a 10 k\u03A9 resistor from " + pin +
           " to GND so the pin reads 0 when it is let go.";
  } else {
    const auto pins = signalPinsOf(study, *button);
    if (pins.empty()) {
      note = " Your " + partKind(study.parts()[*button]->type) + " isn't wired to a board pin yet: wire one side to " + pin +
             " and the other to 3V3, with a 10 k\u03A9 resistor from " + pin + " to GND.";
    } else {
      pin = pins.front();
      const auto board = partsOfType(study, "esp32").front();
      const auto terminal = terminalNamed(*study.parts()[board], pin);
      const auto readAt = [&](bool closed) -> std::optional<int> {
        const CircuitStudy s = studyCircuit(switchedPart(study.circuit, *button, closed), study.totalComponents);
        const auto b = indexOfId(s, study.parts()[board]->id);
        if (!s.solve.converged || !b || !terminal) return std::nullopt;
        return digitalReading(pinVolts(s, s.solve, *b, *terminal).value_or(0));
      };
      const auto pressed = readAt(true), released = readAt(false);
      if (pressed && released && *pressed != *released) {
        note = " In your circuit " + pin + " reads " + std::to_string(*pressed) + " while it is pressed and " +
               std::to_string(*released) + " when it is let go.";
      } else if (pressed && released) {
        note = " But with pinMode(" + pin + ", INPUT) your " + pin + " reads " + std::to_string(*pressed) +
               " either way: nothing holds it when the button is let go. Wire the button from " + pin +
               " to GND and use pinMode(" + pin + ", INPUT_PULLUP): the board's pull-up then holds it at 1, and it reads 0 "
               "while pressed. Or wire the button from " + pin + " to 3V3 and a 10 k\u03A9 resistor from " + pin +
               " to GND; then it reads 1 while pressed.";
      }
    }
  }
  return "Read the pin the button is on with digitalRead:\n"
         "pinMode(" + pin + ", INPUT);            // in setup()\n"
         "int pressed = digitalRead(" + pin + ");  // in loop(): 1 or 0\n"
         "if (pressed == 1) { Serial.println(\"pressed\"); }" + asLine(note);
}

std::string analogHowTo(const CircuitStudy& study, std::optional<size_t> sensor) {
  std::string pin = "A0";
  std::string note;
  // Appended to the code line as a comment in the example, giving the value that line returns in
  // this circuit. It stays empty when there is no wired sensor or no solve.
  std::string now;
  if (!sensor) {
    note = " Wire the sensor and a fixed resistor in series across the supply and the point between them to " + pin + ".";
  } else {
    const auto pins = signalPinsOf(study, *sensor);
    if (pins.empty()) {
      note = " Your " + partKind(study.parts()[*sensor]->type) + " isn't wired to a board pin yet: put it in a voltage "
             "divider with a fixed resistor and wire the middle point to " + pin + ".";
    } else {
      pin = pins.front();
      const auto board = partsOfType(study, "esp32").front();
      if (const auto t = terminalNamed(*study.parts()[board], pin); t && study.solve.converged) {
        const double volts = pinVolts(study, study.solve, board, *t).value_or(0);
        char text[16];
        std::snprintf(text, sizeof text, "%.0f", analogReading(volts));
        now = "  // " + std::string(text) + " now (" + formatVolts(volts) + ")";
      }
    }
  }
  return "Read the pin with analogRead: it gives 0 for 0 V up to " + std::to_string(static_cast<int>(ANALOG_READ_MAX)) +
         " for 3.3 V.\n"
         "int value = analogRead(" + pin + ");" + now + "\n"
         "Serial.println(value);\n"
         "Put Serial.begin(115200); in setup() to see the numbers in the Serial Monitor." + asLine(note);
}

std::string ledHowTo(const Question& question, const CircuitStudy& study, std::optional<size_t> led) {
  const Words& q = question.words;
  std::string pin = "D13";
  std::string note;
  if (!led) {
    note = " There's no LED in your circuit yet: wire one from " + pin + " through a 220 \u03A9 resistor to GND (long leg towards the pin).";
  } else {
    std::optional<size_t> k;
    for (size_t p = 0; p < study.pins.size() && !k; ++p) {
      // Picks the first pin whose HIGH state lights this LED, so the code names the pin that
      // controls it even when other parts lie between.
      if (isRunning(*study.parts()[*led], currentIn(study.pinHigh[p], *study.parts()[*led]))) k = p;
    }
    if (!k) {
      note = " Your LED isn't on a board pin yet, so a sketch can't switch it: wire it from " + pin + " through a resistor to "
             "the ESP32's GND.";
    } else {
      pin = study.parts()[study.pins[*k].board]->terminals[study.pins[*k].terminal].label.value_or(pin);
      note = " In your circuit " + partName(study, *led) + " is on " + pin + " and gets " +
             formatAmps(currentIn(study.pinHigh[*k], *study.parts()[*led])) + " while it is HIGH.";
    }
  }
  // Fading is tested before blinking, and plain on and off is the last resort, so "fade instead of
  // blink" gets the analogWrite example.
  if (hasAny(q, {"fade", "fading", "dim", "dimmer", "brightness", "breathe", "pwm", "brighter"})) {
    const std::string* color = led ? study.parts()[*led]->properties.text("color") : nullptr;
    const double vf = ledForwardVoltsOrRed(color ? *color : "red");
    // The level at which the pin's steady voltage reaches the LED's forward drop, rounded up. For
    // a drop of 2 V on a 3.3 V pin it is 2 / 3.3 x 255 = 154.5, so 155; below that the loop in the
    // example shows no light.
    const int from = static_cast<int>(std::ceil(vf / LOGIC_HIGH_VOLTS * 255));
    return "Step the level with analogWrite (0 to 255) in loop(), after pinMode(" + pin + ", OUTPUT); in setup():\n"
           "for (int level = 0; level <= 255; level += 5) {\n"
           "  analogWrite(" + pin + ", level);\n"
           "  delay(20);\n"
           "}\n"
           "The simulated pin gives a steady level / 255 x 3.3 V, so the LED only lights from about level " +
           std::to_string(from) + " up (its " + formatVolts(vf) + ")." + asLine(note);
  }
  if (hasAny(q, {"blink", "blinking", "flash", "flashing", "flicker"})) {
    return "Switch the pin HIGH and LOW with a delay between, in loop(), after pinMode(" + pin + ", OUTPUT); in setup():\n"
           "digitalWrite(" + pin + ", HIGH);\n"
           "delay(500);\n"
           "digitalWrite(" + pin + ", LOW);\n"
           "delay(500);\n"
           "That blinks it about once a second; smaller delays blink it faster." + asLine(note);
  }
  return "Drive the pin it is on:\n"
         "pinMode(" + pin + ", OUTPUT);    // in setup()\n"
         "digitalWrite(" + pin + ", HIGH);  // on; LOW turns it off" + asLine(note);
}

std::string rgbHowTo(const CircuitStudy& study, std::optional<size_t> rgb) {
  std::string r = "D9", g = "D10", b = "D11";
  std::string note;
  if (rgb) {
    const auto pr = boardPinOn(study, *rgb, "R"), pg = boardPinOn(study, *rgb, "G"), pb = boardPinOn(study, *rgb, "B");
    // Each colour falls back to its example pin on its own, as in distanceHowTo, so a half-wired
    // LED still gets code that can be used.
    if (pr && isSignalPin(*pr)) r = *pr;
    if (pg && isSignalPin(*pg)) g = *pg;
    if (pb && isSignalPin(*pb)) b = *pb;
    if (!pr || !pg || !pb) note = " Wire R to " + r + ", G to " + g + " and B to " + b + " first, and its GND to the board's GND.";
  } else {
    note = " There's no RGB LED in your circuit yet: add one and wire R, G and B to " + r + ", " + g + " and " + b + ", GND to GND.";
  }
  return "Set each colour's level with analogWrite (0 to 255); this mix is purple:\n"
         "analogWrite(" + r + ", 255);  // red full\n"
         "analogWrite(" + g + ", 0);    // green off\n"
         "analogWrite(" + b + ", 128);  // blue half" + asLine(note);
}

std::string answerPartHowTo(const Question& question, const Mentions& mentions, const CircuitStudy& study) {
  const Words& q = question.words;
  // The tests run from special to general. The display and the distance sensor come before the
  // analog sensors because the word "sensor" in the third test would also catch a "distance
  // sensor".
  if (namesType(mentions, {"oled96"}) || hasAny(q, {"text", "screen", "words", "message on", "draw"})) {
    return oledHowTo(question, study, firstOf(study, mentions, {"oled96"}));
  }
  if (namesType(mentions, {"ultrasonic"}) || hasAny(q, {"distance", "how far"})) {
    return distanceHowTo(study, firstOf(study, mentions, {"ultrasonic"}));
  }
  if (namesType(mentions, {"rgbled"})) return rgbHowTo(study, firstOf(study, mentions, {"rgbled"}));
  const std::initializer_list<std::string_view> ANALOG = {"potentiometer", "photoresistor", "thermistor", "forcesensor",
                                                                     "soundsensor",   "gassensor",     "photodiode", "rheostat"};
  if (namesType(mentions, ANALOG) || hasAny(q, {"knob", "sensor", "light level", "temperature"})) {
    return analogHowTo(study, firstOf(study, mentions, ANALOG));
  }
  // Without a board, a button or an LED is worked by hand unless the question is about a sketch.
  if (partsOfType(study, "esp32").empty() && !hasAny(q, {"sketch", "code", "program", "blink", "fade", "flash", "esp32", "arduino"})) {
    return "";
  }
  const std::initializer_list<std::string_view> SWITCHES = {"pushbutton", "switch", "toggle", "rocker", "limitswitch",
                                                                       "reedswitch", "tiltswitch"};
  if (namesType(mentions, SWITCHES)) return buttonHowTo(study, firstOf(study, mentions, SWITCHES));
  if (namesType(mentions, {"led"}) || hasAny(q, {"blink", "fade", "flash"})) {
    // Naming an LED is not enough: there has to be something to do with it, or the general topic
    // text answers better.
    if (hasAny(q, {"blink", "blinking", "flash", "flashing", "fade", "fading", "dim", "brightness", "breathe", "turn on",
                   "turn off", "switch on", "switch off", "light", "control", "program", "code", "sketch", "on", "off"})) {
      return ledHowTo(question, study, firstOf(study, mentions, {"led"}));
    }
  }
  return "";
}

// --- Narration ---

struct EventWords {
  bool switched = false;
  // Meaningful only when switched is true: the name shown in the event and the id from its
  // brackets, which stays empty if there were none.
  std::string label, id;
  bool on = false;
  std::string text;  // anything else: the clause
};

// Takes apart an event text. "LED (led-1) turned on." gives label "LED", id "led-1" and on true;
// other events become a clause that can stand inside a sentence. It depends on the wording of the
// events, and an unknown one is passed through as it is.
EventWords eventWords(const std::string& event) {
  for (const std::string_view change : {"turned on", "turned off"}) {
    const std::string suffix = " " + std::string(change) + ".";
    // The length must exceed the suffix, so an event of nothing but the suffix is not read as a
    // part with an empty name.
    if (event.size() > suffix.size() && event.compare(event.size() - suffix.size(), suffix.size(), suffix) == 0) {
      EventWords w{true, event.substr(0, event.size() - suffix.size()), "", change == "turned on", ""};
      // Searches from the end, since a label may hold brackets itself and the id is in the last
      // pair. The 3 in the length below stands for the space and the two brackets.
      const size_t paren = w.label.rfind(" (");
      if (paren != std::string::npos && w.label.back() == ')') {
        w.id = w.label.substr(paren + 2, w.label.size() - paren - 3);
        w.label.resize(paren);
      }
      return w;
    }
  }
  const auto clause = [](std::string text) { return EventWords{false, "", "", false, std::move(text)}; };
  if (event.rfind("New ", 0) == 0) {
    const size_t colon = event.find(": ");
    // The four characters of "New " are cut and the rest is reworded: "New warning: X" becomes "a
    // new warning: X".
    if (colon != std::string::npos) return clause("a new " + event.substr(4, colon - 4) + ": " + event.substr(colon + 2));
  }
  if (event.rfind("Resolved: ", 0) == 0) return clause("fixed: " + event.substr(10));
  // Cuts the seven letters of "Circuit" and keeps what follows, including any reason after it.
  if (event.rfind("Circuit stopped solving", 0) == 0) return clause("the circuit" + event.substr(7));
  if (event.rfind("Circuit is solving again", 0) == 0) return clause("the circuit is solving again");
  return clause(event);
}

// --- Answers about a changed circuit ---

bool mentionsDanger(const std::string& answer) {
  return answer.find("Safety first") != std::string::npos || answer.find("Danger") != std::string::npos ||
         answer.find("not safe") != std::string::npos;
}

// The parts named, as indices of the changed circuit (a part taken out is gone).
Mentions mentionsAfter(const Mentions& mentions, const CircuitStudy& before, const CircuitStudy& after) {
  Mentions out = mentions;
  out.parts.clear();
  for (const size_t i : mentions.parts) {
    if (const auto j = indexOfId(after, before.parts()[i]->id)) out.parts.push_back(*j);
  }
  return out;
}

bool asksWholeCircuit(const Question& question);
std::string answerTotalResistance(const CircuitStudy& study);

std::string joinedSaid(const std::vector<std::string>& said) {
  std::string out;
  for (size_t k = 0; k < said.size(); ++k) out += (k == 0 ? "" : k + 1 == said.size() ? " and " : ", ") + said[k];
  return out;
}

// The answer on the circuit with the question's changes made, compared with the circuit as it is;
// a danger in the changed circuit comes first. Empty when the changes are left to other answers.
std::string answerOnChanges(const Question& question, const Mentions& mentions, const CircuitStudy& study) {
  const auto& changes = question.meaning.changes;
  if (changes.empty() || study.empty()) return "";
  // A switch already as the question has it: nothing changes, and the question is about the circuit as it is.
  std::vector<ChangeSlot> real;
  for (const auto& change : changes) {
    if ((change.kind == ChangeKind::Close || change.kind == ChangeKind::Open) && change.condition != "toggle") {
      const ChangeOutcome probe = applyChanges(study, {change}, mentions.parts);
      if (probe.applied && probe.applied->parts.size() == 1) {
        const Component& c = *study.parts()[probe.applied->parts.front()];
        if (c.properties.boolean("closed").value_or(true) == (change.kind == ChangeKind::Close)) continue;
      }
    }
    real.push_back(change);
  }
  if (real.empty()) return "";
  const ChangeOutcome outcome = applyChanges(study, real, mentions.parts);
  if (!outcome.applied) return outcome.problem;
  const CircuitStudy after = studyChanged(study, outcome.applied->circuit);
  const std::string said = joinedSaid(outcome.applied->said);
  std::string effect = capitalized("if you " + said + ", " + changesBetween(study, after) + ".");
  // A value outside the range the simulator accepts breaks the part; where only the rule for a
  // resistor beside an LED breaks it, say it is this simulator's rule and what the real part would do.
  const auto ranges = effectiveRanges(after.graph);
  const auto ruleBreaks = ledNeighbourRuleBreaks(after.graph, after.solve);
  for (const size_t part : outcome.applied->parts) {
    const auto j = indexOfId(after, study.parts()[part]->id);
    if (!j) continue;
    const Component& c = *after.parts()[*j];
    const auto ohms = c.properties.number("resistance");
    const auto range = ranges.find(c.id);
    if (ohms && range != ranges.end() && (*ohms < range->second.min || *ohms > range->second.max) &&
        c.properties.number("resistance") != study.parts()[part]->properties.number("resistance")) {
      effect += " " + formatOhms(*ohms) + " is outside the " + formatOhmsRange(range->second) + " the simulator accepts for " +
                partName(study, part) + " here, so it treats it as broken (open) and no current flows through it.";
      const auto rule = std::find_if(ruleBreaks.begin(), ruleBreaks.end(),
                                     [&](const LedNeighbourRuleBreak& b) { return b.componentId == c.id; });
      if (rule != ruleBreaks.end()) effect += " " + ledNeighbourRuleSentence(*rule);
    }
  }
  const Mentions named = mentionsAfter(mentions, study, after);
  // Taking out a resistor: the learner may mean joining the gap, which is what harms an LED.
  std::optional<CircuitStudy> bridged;
  std::string keep;
  for (const auto& change : real) {
    if (change.kind != ChangeKind::Remove || outcome.applied->parts.empty()) continue;
    const size_t part = outcome.applied->parts.front();
    if (isResistanceBased(study.parts()[part]->type) && study.parts()[part]->terminals.size() == 2) {
      bridged = studyCircuit(bridgedPart(study.circuit, *study.parts()[part]), study.totalComponents);
      keep = " Keep " + partName(study, part) + ": it is what limits the current.";
    }
  }
  // A pin a switched part sets is what the sketch sees of it.
  for (size_t k = 0; k < real.size() && k < outcome.applied->parts.size(); ++k) {
    if (real[k].kind != ChangeKind::Close && real[k].kind != ChangeKind::Open) continue;
    const size_t part = outcome.applied->parts[k];
    const auto boards = partsOfType(study, "esp32");
    const auto pins = signalPinsOf(study, part);
    if (boards.empty() || pins.empty()) continue;
    const auto terminal = terminalNamed(*study.parts()[boards.front()], pins.front());
    const auto board = indexOfId(after, study.parts()[boards.front()]->id);
    if (terminal && board && study.solve.converged && after.solve.converged) {
      const double was = pinVolts(study, study.solve, boards.front(), *terminal).value_or(0);
      const double will = pinVolts(after, after.solve, *board, *terminal).value_or(0);
      effect += " " + pins.front() + " goes from " + formatVolts(was) + " to " + formatVolts(will) + ", so digitalRead(" +
                pins.front() + ") gives " + std::to_string(digitalReading(will)) + " instead of " +
                std::to_string(digitalReading(was)) + ": that is what the sketch sees.";
    }
  }
  std::string gapNote;
  if (bridged) {
    gapNote = "\nIf you join the gap with a wire instead, " + changesBetween(study, *bridged) + ".";
    if (bridged->hasHazard()) {
      gapNote += " Danger: " + newDangers(study, *bridged) + keep;
    } else if (const std::string later = dangerOnceSwitched(*bridged); !later.empty()) {
      gapNote += " " + capitalized(later) + keep;
    }
  }
  switch (question.intent) {
    case Ask::Safety: {
      if (after.hasHazard()) {
        return "No, that is not safe: if you " + said + ", a part is in danger.\n" + answerSafety(after) + "\n" + effect + gapNote;
      }
      if (bridged && bridged->hasHazard()) {
        return "Taking it out leaves a gap, which harms nothing, but joining the gap with a wire is not safe.\n" + effect + gapNote;
      }
      // Safe as the change leaves it, but not once the open switches are closed.
      if (bridged) {
        if (const std::string later = dangerOnceSwitched(*bridged); !later.empty()) {
          return "No, not once it runs: taking it out leaves a gap, but if you join the gap with a wire, the resistor no longer "
                 "limits the current.\n" + capitalized(later) + "\n" + effect;
        }
      }
      if (const std::string later = dangerOnceSwitched(after); !later.empty()) {
        return "No, not once it runs: if you " + said + ", nothing is in danger while the circuit is open, but " + later + "\n" + effect;
      }
      std::string safe = answerSafety(after);
      if (safe.rfind("Yes, ", 0) == 0) {
        safe = (asksHarm(question.words) ? "No: if you " : "Yes: if you ") + said + ", " + safe.substr(5);
      }
      return safe + "\n" + effect;
    }
    case Ask::Numbers:
    case Ask::Power:
    case Ask::Resistance:
    case Ask::Brightness:
    case Ask::Meter: {
      // The parts the quantity is asked of: a switch named only to be moved is not one of them
      // ("the voltage across the LED if I close the switch").
      std::vector<size_t> asked = named.parts;
      for (size_t k = 0; k < real.size() && k < outcome.applied->parts.size(); ++k) {
        if (real[k].kind != ChangeKind::Close && real[k].kind != ChangeKind::Open) continue;
        const auto moved = indexOfId(after, study.parts()[outcome.applied->parts[k]]->id);
        if (!moved) continue;
        std::vector<size_t> rest;
        for (const size_t i : asked) {
          if (i != *moved) rest.push_back(i);
        }
        if (!rest.empty()) asked = rest;
      }
      const std::string total = question.intent == Ask::Resistance && asksWholeCircuit(question) ? answerTotalResistance(after) : "";
      std::string body = question.intent == Ask::Numbers      ? answerNumbers(question.wantsAmps, question.wantsVolts, asked, after)
                         : question.intent == Ask::Power      ? answerPower(asked, after)
                         : !total.empty()                     ? total
                         : question.intent == Ask::Resistance ? answerResistance(asked, after)
                         : question.intent == Ask::Brightness ? answerBrightness(asked, after)
                                                              : answerMeter(asked, after);
      std::string out = after.hasHazard() ? safetyFirst(after) + "\n" : "";
      out += "If you " + said + ": " + body + "\nCompared with now: " + changesBetween(study, after) + "." + gapNote;
      return out;
    }
    case Ask::Fix:
      return "If you " + said + ": " + answerFix(after);
    case Ask::Thanks:
    case Ask::Greeting:
    case Ask::ResistorAdvice:
    case Ask::WhatIs:
    case Ask::HowTo:
    case Ask::Sketch:
      return "";
    default: {
      std::string out = effect;
      const std::string danger = newDangers(study, after);
      if (!danger.empty()) out += " Danger: " + danger;
      if (question.intent == Ask::Why) {
        // Why the current is what it is now: the resistor in series with each changed part sets it, I = V / R.
        for (size_t i = 0; i < after.parts().size(); ++i) {
          if (!isIndicator(after.parts()[i]->type) || !isRunning(*after.parts()[i], currentIn(after.solve, *after.parts()[i]))) continue;
          for (size_t r = 0; r < after.parts().size(); ++r) {
            if (after.parts()[r]->type != "resistor" || arrangementKind(after, i, r) != Arrangement::Series) continue;
            const double ohms = after.parts()[r]->properties.number("resistance").value_or(0);
            if (ohms <= 0) continue;
            const double volts = voltageAcross(after, r);
            out += "\n" + capitalized(partName(after, r)) + " sets the current through " + partName(after, i) + ": it has " +
                   formatVolts(volts) + " across it (what the supply leaves after the " + formatVolts(voltageAcross(after, i)) +
                   " the " + partKind(after.parts()[i]->type) + " drops), and " + formatVolts(volts) + " / " + formatOhms(ohms) + " = " +
                   formatAmps(volts / ohms) + ".";
            break;
          }
        }
        bool dark = false;
        for (size_t i = 0; i < after.parts().size(); ++i) {
          if (isIndicator(after.parts()[i]->type) && !isRunning(*after.parts()[i], currentIn(after.solve, *after.parts()[i]))) dark = true;
        }
        if (dark) out += "\n" + answerWhy(question, named, after);
      }
      return out + gapNote;
    }
  }
}

// --- Series and parallel ---

// Whether two parts are in series (one node joins them and nothing else) or in parallel (both ends on
// the same two nodes), in words, with the reason.
Arrangement arrangementKind(const CircuitStudy& study, size_t a, size_t b) {
  const auto na = study.graph.nodesOf(a), nb = study.graph.nodesOf(b);
  if (na.size() != 2 || nb.size() != 2 || na[0] < 0 || na[1] < 0 || nb[0] < 0 || nb[1] < 0) return Arrangement::Unwired;
  if ((na[0] == nb[0] && na[1] == nb[1]) || (na[0] == nb[1] && na[1] == nb[0])) return Arrangement::Parallel;
  for (size_t ta = 0; ta < 2; ++ta) {
    for (size_t tb = 0; tb < 2; ++tb) {
      if (na[ta] != nb[tb]) continue;
      // A voltmeter on the joining point draws next to nothing: it does not split the current.
      size_t others = 0;
      for (size_t i = 0; i < study.parts().size(); ++i) {
        if (i == a || i == b || study.parts()[i]->type == "voltmeter") continue;
        for (const int n : study.graph.nodesOf(i)) others += n == na[ta] ? 1 : 0;
      }
      return others == 0 ? Arrangement::Series : Arrangement::SharedPoint;
    }
  }
  return Arrangement::Apart;
}

std::string arrangementOf(const CircuitStudy& study, size_t a, size_t b) {
  const Arrangement kind = arrangementKind(study, a, b);
  const std::string both = capitalized(partName(study, a) + " and " + partName(study, b));
  switch (kind) {
    case Arrangement::Unwired: return both + " are not both wired at each end yet.";
    case Arrangement::Parallel:
      return both + " are in parallel: both their ends are joined, so they have the same " + formatVolts(voltageAcross(study, a)) +
             " across them and the current splits between them (" + formatAmps(currentThrough(study, a)) + " and " +
             formatAmps(currentThrough(study, b)) + ").";
    case Arrangement::Series:
      return both + " are in series: one end of each meets the other and nothing else draws current there, so the same current flows "
             "through both (" + formatAmps(currentThrough(study, a)) + ") and the voltage is shared between them (" +
             formatVolts(voltageAcross(study, a)) + " and " + formatVolts(voltageAcross(study, b)) + ").";
    case Arrangement::SharedPoint:
      return both + " share one point, but other parts join there too, so they are neither simply in series nor in "
             "parallel: the current can split at that point.";
    case Arrangement::Apart: break;
  }
  return both + " are not joined directly: other parts stand between them.";
}

std::string answerArrangement(const Mentions& mentions, const CircuitStudy& study) {
  if (study.empty()) return "";
  std::vector<size_t> parts = mentions.parts;
  if (parts.size() < 2) {
    parts.clear();
    for (size_t i = 0; i < study.parts().size(); ++i) {
      const std::string& type = study.parts()[i]->type;
      const bool named = std::find(mentions.types.begin(), mentions.types.end(), type) != mentions.types.end();
      if (named || (mentions.types.empty() && solverFamilyOf(type) != SolverFamily::None && partRole(type) != PartRole::Source &&
                    partRole(type) != PartRole::Link && partRole(type) != PartRole::Meter)) {
        parts.push_back(i);
      }
    }
  }
  if (parts.size() < 2) return "";
  std::string out;
  size_t pairs = 0;
  for (size_t x = 0; x < parts.size() && pairs < 3; ++x) {
    for (size_t y = x + 1; y < parts.size() && pairs < 3; ++y, ++pairs) out += (out.empty() ? "" : "\n") + arrangementOf(study, parts[x], parts[y]);
  }
  return out;
}

std::string fullDescription(const CircuitStudy& study) {
  std::string out = describeCircuit(study);
  if (study.empty() || study.unreadable || !study.solve.converged) return out;
  for (size_t i = 0, meters = 0; i < study.parts().size() && meters < 3; ++i) {
    const Component& c = *study.parts()[i];
    if (partRole(c.type) != PartRole::Meter) continue;
    ++meters;
    if (const auto reading = meterReading(c, study.solve.branchCurrent(c.id).value_or(0))) {
      out += " " + capitalized(partName(study, i)) + " reads " + *reading + ".";
    }
  }
  // The first two parts of one kind: in series (a divider, for resistors) or in parallel.
  bool told = false;
  for (size_t a = 0; a < study.parts().size() && !told; ++a) {
    const std::string& type = study.parts()[a]->type;
    const PartRole role = partRole(type);
    const bool resistive = role == PartRole::Resistor || role == PartRole::Sensor || role == PartRole::Control;
    if (!resistive && role != PartRole::Indicator) continue;
    for (size_t b = a + 1; b < study.parts().size() && !told; ++b) {
      const PartRole other = partRole(study.parts()[b]->type);
      const bool otherResistive = other == PartRole::Resistor || other == PartRole::Sensor || other == PartRole::Control;
      if (resistive ? !otherResistive : other != role) continue;
      const Arrangement kind = arrangementKind(study, a, b);
      if (kind != Arrangement::Series && kind != Arrangement::Parallel) continue;
      std::string said = arrangementOf(study, a, b);
      const bool series = said.find("are in series") != std::string::npos;
      if (!series && said.find("are in parallel") == std::string::npos) continue;
      if (series && resistive) {
        said += " Two resistances in series from a supply make a voltage divider: each gets a share of the voltage in "
                "proportion to its resistance.";
      }
      out += "\n" + said;
      told = true;
    }
  }
  if (told) return out;
  // LEDs on loops of their own from one battery are in parallel branches.
  std::vector<size_t> leds = partsOfType(study, "led");
  if (leds.size() >= 2) {
    out += "\nThe " + std::to_string(leds.size()) + " LEDs are on parallel branches: each gets the battery's voltage through its own path, "
           "and their currents add up in the battery.";
  }
  return out;
}

// What stops a sketch, at its line, with what to do about it.
std::string sketchStopText(const std::string& error, std::optional<int> line) {
  std::string out = "The board stops your sketch" + (line && *line > 0 ? " at line " + std::to_string(*line) : std::string()) + ": " + error;
  if (error.find("Step limit") != std::string::npos || error.find("infinite") != std::string::npos) {
    out += " A loop there runs on and on without waiting, so the board never gets back to the rest of the sketch. Put a "
           "delay() inside it, and make sure what it waits for can change inside it (a loop waiting for a button must read "
           "the button with digitalRead each time round).";
  }
  return out;
}

// What stops the boards' sketches on their own (a stand-in board, a few seconds), or empty.
std::string sketchStops(const std::vector<BoardSketch>& sketches) {
  for (const auto& sketch : sketches) {
    const SketchRun run = runSketch(sketch.code);
    if (run.error) return sketchStopText(*run.error, run.errorLine);
  }
  return "";
}

std::string meterMistake(const CircuitStudy& study, size_t meter) {
  const Component& m = *study.parts()[meter];
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const Component& c = *study.parts()[i];
    if (i == meter || partRole(c.type) == PartRole::Meter || solverFamilyOf(c.type) == SolverFamily::None) continue;
    const std::string how = arrangementOf(study, meter, i);
    if (m.type == "ammeter" && how.find("are in parallel") != std::string::npos && !isVoltageSource(c.type)) {
      return "Careful: the ammeter is across " + partName(study, i) + ", in parallel with it. An ammeter is nearly a wire, so it "
             "takes the current away from " + partName(study, i) + " (which now gets " + formatAmps(currentThrough(study, i)) +
             ") and does not show that part's current. Put it in series instead: break the loop and let the current pass through it.";
    }
    if (m.type == "voltmeter" && how.find("are in series") != std::string::npos) {
      return "Careful: the voltmeter is in series, in the loop. Its 1 M\u03A9 lets almost no current through (" +
             formatAmps(currentThrough(study, meter)) + "), so the loop stops and it reads nearly the whole supply. Put it across "
             "the part you want to measure instead, one lead on each side.";
    }
  }
  return "";
}

// "The total resistance", "what the battery sees", "the whole circuit".
bool asksWholeCircuit(const Question& question) {
  for (const auto& t : question.meaning.targets) {
    if (t.kind == TargetSlot::Kind::Circuit) return true;
  }
  return hasAny(question.words, {"total", "battery see", "battery sees", "equivalent", "altogether", "overall", "in all", "combined"});
}

// The resistance the supply sees, from its voltage and current, with the sum of the parts in series
// or in parallel that make it.
std::string answerTotalResistance(const CircuitStudy& study) {
  if (study.empty() || !study.solve.converged) return "";
  std::optional<size_t> battery;
  for (size_t i = 0; i < study.parts().size() && !battery; ++i) {
    if (isVoltageSource(study.parts()[i]->type)) battery = i;
  }
  if (!battery) return "";
  const double volts = voltageAcross(study, *battery), amps = currentThrough(study, *battery);
  if (amps < 1e-9) {
    return capitalized(partName(study, *battery)) + " gives no current, so it sees an open circuit: the loop is broken somewhere, "
           "and the resistance is as good as endless.";
  }
  std::string out = capitalized(partName(study, *battery)) + " sees " + formatOhms(volts / amps) + " in all: " + formatVolts(volts) +
                    " / " + formatAmps(amps) + ".";
  // Two resistances in series add; in parallel they combine as R1 x R2 / (R1 + R2).
  std::vector<size_t> resistive;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const PartRole r = partRole(study.parts()[i]->type);
    if (r == PartRole::Resistor || r == PartRole::Control || r == PartRole::Sensor) resistive.push_back(i);
  }
  if (resistive.size() == 2) {
    const double a = study.parts()[resistive[0]]->properties.number("resistance").value_or(0);
    const double b = study.parts()[resistive[1]]->properties.number("resistance").value_or(0);
    const std::string how = arrangementOf(study, resistive[0], resistive[1]);
    if (how.find("are in series") != std::string::npos) {
      out += " " + capitalized(partName(study, resistive[0])) + " and " + partName(study, resistive[1]) + " are in series, so they add: " +
             formatOhms(a) + " + " + formatOhms(b) + " = " + formatOhms(a + b) + ".";
    } else if (how.find("are in parallel") != std::string::npos && a + b > 0) {
      out += " " + capitalized(partName(study, resistive[0])) + " and " + partName(study, resistive[1]) + " are in parallel, so together "
             "they are less than either: " + formatOhms(a) + " x " + formatOhms(b) + " / (" + formatOhms(a) + " + " + formatOhms(b) +
             ") = " + formatOhms(a * b / (a + b)) + ".";
    }
  }
  if (std::any_of(study.parts().begin(), study.parts().end(), [](const auto& p) { return p->type == "led" || p->type == "diode"; })) {
    out += " An LED or diode is not a fixed resistance: it drops about the same voltage whatever the current, so this figure holds "
           "only for this current.";
  }
  return out;
}

// --- Mistaken ideas ---

// The question's mistaken idea said kindly and shown with the circuit's numbers; empty when the
// circuit cannot show it.
std::string answerMisconception(const Question& question, const Mentions& mentions, const CircuitStudy& study) {
  if (study.empty() || !study.solve.converged) return "";
  const Words& q = question.words;
  // The lit part the question is about, and the parts in series with it.
  std::optional<size_t> lamp;
  for (const size_t i : mentions.parts) {
    if (isIndicator(study.parts()[i]->type)) lamp = lamp.value_or(i);
  }
  for (size_t i = 0; i < study.parts().size() && !lamp; ++i) {
    if (isIndicator(study.parts()[i]->type) && isRunning(*study.parts()[i], currentThrough(study, i))) lamp = i;
  }
  if (hasAny(q, {"bigger battery", "stronger battery", "more volts", "higher voltage", "bigger voltage", "more voltage"})) {
    const auto supply = supplyVolts(study);
    std::optional<size_t> battery;
    for (size_t i = 0; i < study.parts().size() && !battery; ++i) {
      if (isVoltageSource(study.parts()[i]->type)) battery = i;
    }
    if (!supply || !battery) return "";
    const double bigger = *supply < 9 ? 9 : *supply < 12 ? 12 : *supply * 2;
    Circuit changed = study.circuit;
    ComponentList parts = study.parts();
    auto copy = std::make_shared<Component>(*parts[*battery]);
    copy->properties.set("voltage", bigger);
    parts[*battery] = copy;
    const CircuitStudy after = studyChanged(study, Circuit(std::make_shared<const ComponentList>(std::move(parts)), study.circuit.wires));
    std::string out = "A bigger battery is not always better. It pushes more current through the same resistance, so parts get "
                      "brighter or faster, but only up to what they can take. With a " + formatVolts(bigger) + " battery in place of " +
                      partName(study, *battery) + ", " + changesBetween(study, after) + ".";
    if (after.hasHazard()) out += " That is too much: " + newDangers(study, after) + " To go brighter safely, stay within the part's limits.";
    else out += " That is still within the parts' limits here, but every part has a limit; the resistor is what keeps the current in check.";
    return out;
  }
  if (!lamp) return "";
  const std::string name = partName(study, *lamp);
  const double amps = currentThrough(study, *lamp);
  std::vector<size_t> partners;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    if (i == *lamp || isVoltageSource(study.parts()[i]->type) || study.parts()[i]->type == "voltmeter") continue;
    if (arrangementKind(study, *lamp, i) == Arrangement::Series) partners.push_back(i);
  }
  std::string partnersSaid;
  for (size_t k = 0; k < partners.size() && k < 3; ++k) {
    partnersSaid += (k ? ", " : "") + partName(study, partners[k]) + " " + formatAmps(currentThrough(study, partners[k]));
  }
  if (hasAny(q, {"order of", "which order", "which comes first", "before or after", "goes first", "before the", "after the"})) {
    return "The order doesn't matter in a series loop: there is only one path, so the same current flows through every part "
           "whichever comes first. " + capitalized(name) + " carries " + formatAmps(amps) +
           (partnersSaid.empty() ? "" : ", and so does what is in series with it (" + partnersSaid + ")") +
           "; with the parts swapped round the loop it would be the same " + formatAmps(amps) + ".";
  }
  const double volts = voltageAcross(study, *lamp);
  return "Current isn't used up: the same " + formatAmps(amps) + " that goes into " + name + " comes out of it and flows on round the "
         "loop back to the battery" + (partnersSaid.empty() ? "" : " (in series with it: " + partnersSaid + ")") + ". What " + name +
         " uses is energy: " + formatVolts(volts) + " is dropped across it, so it turns " + formatVolts(volts) + " x " + formatAmps(amps) +
         " = " + formatWatts(volts * amps) + " into light and heat.";
}

// --- What the running sketch shows ---

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

std::string secondsWords(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", std::round(ms / 100) / 10);
  return text;
}

// The serial monitor, the display, the RGB LED and the distance as the circuit runs its sketches for
// a few seconds (with the question's changes made first).
std::string answerObserved(const Question& question, const Mentions& mentions, const CircuitStudy& study,
                           const std::vector<BoardSketch>& sketches) {
  if (study.empty()) return "";
  const QuestionMeaning& m = question.meaning;
  Circuit circuit = study.circuit;
  std::string prefix;
  if (!m.changes.empty()) {
    const ChangeOutcome outcome = applyChanges(study, m.changes, mentions.parts);
    if (!outcome.applied && !outcome.problem.empty()) return outcome.problem;
    if (outcome.applied) {
      circuit = outcome.applied->circuit;
      prefix = "If you " + joinedSaid(outcome.applied->said) + ": ";
    }
  }
  const bool serial = m.asks(Quantity::Serial), display = m.asks(Quantity::Display), colour = m.asks(Quantity::Colour),
             distance = m.asks(Quantity::Distance);
  const bool general = !serial && !display && !colour && !distance;
  std::vector<std::string> said;
  if (distance) {
    for (const auto& p : *circuit.components) {
      if (p->type != "ultrasonic") continue;
      const std::string away = formatNumber(p->properties.number("distance").value_or(0)) + " cm away";
      // Like a real one, it measures only with its supply across VCC and GND, as the board step judges it.
      const bool unchanged = circuit.components == study.circuit.components && circuit.wires == study.circuit.wires;
      const std::optional<CircuitStudy> changed =
          unchanged ? std::nullopt : std::optional<CircuitStudy>(studyCircuit(circuit, study.totalComponents));
      const CircuitStudy& now = changed ? *changed : study;
      const auto index = indexOfId(now, p->id);
      if (index && now.solve.converged && !isPowered(now.graph, *index, now.solve.nodeVoltages)) {
        const double volts = supplyVolts(now.graph, *index, now.solve.nodeVoltages).value_or(0);
        said.push_back(std::string("The ultrasonic sensor ") +
                       (volts > 0.05 ? "gets only " + formatVolts(volts) + " across its VCC and GND, too little to work"
                                     : std::string("has no power")) +
                       " (it needs 4.5–5.5 V: wire its VCC to the board's 5V and its GND to GND), so it measures "
                       "nothing and pulseIn gets no echo. The object is set " + away + " in its properties.");
      } else {
        said.push_back("The ultrasonic sensor sees the object " + away +
                       " (the distance set in its properties; change it there to move the object).");
      }
      break;
    }
    if (said.empty()) return notInCircuit(study, "ultrasonic");
  }
  // "After 5 seconds": run that long, and tell what shows then.
  const std::optional<double> atMs = m.condition && m.condition->afterMs ? m.condition->afterMs : std::nullopt;
  SketchObservation seen = observeSketches(circuit, sketches, atMs ? std::max(OBSERVE_RUN_MS, *atMs + OBSERVE_TICK_MS) : OBSERVE_RUN_MS);
  if (atMs && seen.ran) {
    const auto keepUntil = [&](auto& items) {
      std::erase_if(items, [&](const auto& item) { return item.atMs > *atMs; });
      if (items.size() > 1) items.erase(items.begin(), items.end() - 1);
    };
    keepUntil(seen.display);
    keepUntil(seen.colours);
    size_t lines = 0;
    while (lines < seen.serialAtMs.size() && seen.serialAtMs[lines] <= *atMs) ++lines;
    seen.serial.resize(lines);
    prefix += *atMs > OBSERVE_MAX_RUN_MS ? "After " + secondsWords(OBSERVE_MAX_RUN_MS) + " (the longest I run it): "
                                         : "After " + secondsWords(*atMs) + ": ";
  }
  if (!seen.ran) {
    if (!said.empty()) return prefix + said.front();
    return "";
  }
  const std::string span = secondsWords(seen.ranMs);
  if (seen.error) said.insert(said.begin(), sketchStopText(*seen.error, seen.errorLine));
  if (serial || distance || general) {
    if (seen.serial.empty()) {
      if (serial) said.push_back("The serial monitor stays empty: the sketch prints nothing in the first " + span + ".");
    } else {
      // Runs of the same line are told once, with their count.
      std::vector<std::pair<std::string, size_t>> runs;
      for (const auto& line : seen.serial) {
        if (!runs.empty() && runs.back().first == line) ++runs.back().second;
        else runs.push_back({line, 1});
      }
      std::string lines;
      if (runs.size() == 1) {
        lines = "The serial monitor shows " + inQuotes(runs[0].first) +
                (runs[0].second > 1 ? " again and again (" + std::to_string(runs[0].second) + " lines in the first " + span + ")." : ".");
      } else {
        const size_t shown = std::min<size_t>(runs.size(), 6);
        lines = std::string("The serial monitor shows") + (shown == runs.size() ? ":" : " (first lines):");
        for (size_t k = 0; k < shown; ++k) {
          lines += "\n" + runs[k].first + (runs[k].second > 1 ? "  (" + std::to_string(runs[k].second) + " times)" : "");
        }
        if (runs.size() > shown) {
          lines += "\n… " + std::to_string(seen.serial.size()) + " lines in the first " + span + ", the last " + inQuotes(seen.serial.back()) + ".";
        }
      }
      said.push_back(lines);
    }
  }
  const bool blank = std::all_of(seen.display.begin(), seen.display.end(), [](const DisplayShown& d) {
    return std::all_of(d.lines.begin(), d.lines.end(), [](const std::string& l) { return l.find_first_not_of(' ') == std::string::npos; });
  });
  // "Why does my OLED show nothing?" is answered by what keeps it dark.
  if (display && blank && question.intent == Ask::Why) return "";
  if (display || general) {
    if (seen.display.empty() || blank) {
      if (display) {
        said.push_back(partsOfType(study, "oled96").empty() ? "There is no OLED display in your circuit."
                                                            : "The display shows nothing: the sketch never publishes a frame with display.display(), or the OLED's SCL and SDA are not wired to the board's.");
      }
    } else {
      const auto text = [](const DisplayShown& d) {
        std::string t;
        for (const auto& l : d.lines) t += (t.empty() ? "" : " / ") + l;
        return inQuotes(t.empty() ? std::string("(nothing)") : t);
      };
      std::string out = "The display shows " + text(seen.display.front());
      if (seen.display.size() > 1) {
        out += ", then " + text(seen.display[1]);
        if (seen.display.size() > 2) out += ", " + text(seen.display[2]);
        const double every = (seen.display.back().atMs - seen.display.front().atMs) / static_cast<double>(seen.display.size() - 1);
        out += ": it changes " + std::to_string(seen.display.size() - 1) + " times in " + span + ", about every " + secondsWords(every) +
               ", and shows " + text(seen.display.back()) + " at the end";
      }
      said.push_back(out + ".");
    }
  }
  if (colour || general) {
    if (seen.colours.empty()) {
      if (colour) said.push_back(partsOfType(study, "rgbled").empty() ? "There is no RGB LED in your circuit." : "The RGB LED stays off.");
    } else if (seen.colours.size() == 1 || (seen.colours.size() == 2 && colourName(seen.colours[0].levels) == "off" && seen.colours[1].atMs <= OBSERVE_TICK_MS)) {
      said.push_back("The RGB LED shows " + colourName(seen.colours.back().levels) + ".");
    } else if (false) {
      said.push_back("The RGB LED shows " + colourName(seen.colours.front().levels) + ".");
    } else {
      std::string out = "The RGB LED changes colour: ";
      for (size_t k = 0; k < seen.colours.size() && k < 6; ++k) {
        const double until = k + 1 < seen.colours.size() ? seen.colours[k + 1].atMs : seen.ranMs;
        out += (k ? ", then " : "") + colourName(seen.colours[k].levels) + " for " + secondsWords(until - seen.colours[k].atMs);
      }
      if (seen.colours.size() > 6) out += ", and so on";
      said.push_back(out + " (first " + span + ").");
    }
  }
  if (said.empty() && general) {
    const std::string blinking = answerBlinkRate(mentions, study, sketches);
    if (!blinking.empty()) return prefix + blinking;
    return prefix + "The sketch runs without printing to the serial monitor, drawing on a display or lighting an RGB LED in "
                    "the first " + span + ".";
  }
  if (said.empty()) return "";
  std::string out = prefix;
  for (size_t k = 0; k < said.size(); ++k) out += (k ? "\n" : "") + said[k];
  return out;
}

// Clauses are joined before they get their full stop, so their own has to go, or the sentence
// would end in two or have one in the middle.
std::string withoutFullStop(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string sentence(std::string text) { return capitalized(withoutFullStop(std::move(text))) + "."; }

// "The voltage in the middle": each point where exactly two resistive parts meet and no source
// does (a divider's output), with its voltage from the supply's - end.
std::optional<std::string> dividerMiddles(const CircuitStudy& study) {
  if (!study.solve.converged) return std::nullopt;
  std::optional<size_t> source;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    if (isVoltageSource(study.parts()[i]->type) && study.parts()[i]->terminals.size() == 2) {
      source = i;
      break;
    }
  }
  if (!source) return std::nullopt;
  const auto v0 = terminalVoltage(study, *source, 0), v1 = terminalVoltage(study, *source, 1);
  if (!v0 || !v1) return std::nullopt;
  const double minus = std::min(*v0, *v1);
  std::string out;
  for (int node = 0; node < study.graph.nodeCount; ++node) {
    std::vector<std::pair<size_t, size_t>> resistive;
    bool sourceHere = false;
    for (size_t i = 0; i < study.parts().size() && i + 1 < study.graph.firstTerminal.size(); ++i) {
      for (size_t t = 0; t < study.graph.terminalCount(i); ++t) {
        if (study.graph.node(i, t) != node) continue;
        const std::string& type = study.parts()[i]->type;
        if (isVoltageSource(type)) sourceHere = true;
        // A meter on the point measures it; it is not one of the divider's parts.
        const bool meter = type.find("meter") != std::string::npos;
        if (isResistanceBased(type) && !meter && study.parts()[i]->terminals.size() == 2) resistive.push_back({i, t});
      }
    }
    if (sourceHere || resistive.size() != 2 || resistive[0].first == resistive[1].first) continue;
    const auto v = terminalVoltage(study, resistive[0].first, resistive[0].second);
    if (!v) continue;
    out += std::string(out.empty() ? "" : "\n") + "The middle point between " + partName(study, resistive[0].first) + " and " +
           partName(study, resistive[1].first) + " is at " + formatVolts(*v - minus) + ", measured from the - end of " +
           partName(study, *source) + ".";
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// The largest current through a part over the ways the circuit runs, with when it flows.
std::pair<double, std::string> worstCurrent(const CircuitStudy& study, size_t part) {
  std::pair<double, std::string> worst{0.0, ""};
  for (const Scenario& s : scenariosOf(study)) {
    const double amps = currentIn(*s.solve, *study.parts()[part]);
    if (amps > worst.first) worst = {amps, s.when};
  }
  return worst;
}

// "Is that a lot?" about a part's current: the number against what the part can take.
std::string judgedCurrent(const CircuitStudy& study, size_t part) {
  const Component& c = *study.parts()[part];
  const auto [amps, when] = worstCurrent(study, part);
  std::string out = formatAmps(amps) + " flows through " + partName(study, part) + (when.empty() ? "" : " " + when);
  if (c.type == "led" || c.type == "rgb_led") {
    if (amps > LED_MAX_AMPS) {
      out += ": that is too much, more than the 25 mA an LED can take, so a real one would burn out.";
      for (const Danger& d : study.dangers) {
        if (d.part == part && !d.fix.empty()) return out + " Fix: " + d.fix;
      }
      return out;
    }
    if (amps < 0.001) return out + ": that is too little to light it (an LED wants about 5 to 20 mA, and takes at most 25 mA).";
    if (amps < 0.005) return out + ": that is not too much, only dim (an LED wants about 5 to 20 mA, and takes at most 25 mA).";
    return out + ": that is fine, within the 25 mA an LED can take (5 to 20 mA is the usual range).";
  }
  for (const Danger& d : study.dangers) {
    if (d.part == part && d.hazard) return out + ": that is too much. " + d.text;
  }
  return out + (study.solve.isBroken(c.id) ? ": that is more than it can take, so it counts as broken." : ": that is within what it can take.");
}

// A short follow-up judging the value the question before asked about ("is it too big?", "too much?"),
// answered about that quantity and part, with its limit. Nothing when the question before asked no number.
std::optional<std::string> judgedValue(const QuestionMeaning& earlier, std::vector<size_t> parts, const CircuitStudy& study) {
  if (!study.solve.converged) return std::nullopt;
  Quantity q = Quantity::None;
  for (const Quantity asked : earlier.quantities) {
    if (asked == Quantity::Current || asked == Quantity::Voltage || asked == Quantity::Power || asked == Quantity::Resistance) {
      q = asked;
      break;
    }
  }
  // "What resistor is in it?": its value.
  if (q == Quantity::None && (hasAny(earlier.words, {"value", "ohms", "ohm", "resistance", "what resistor", "which resistor"}))) {
    q = Quantity::Resistance;
  }
  if (q == Quantity::None) return std::nullopt;
  const auto ofType = [&](auto keep) {
    std::vector<size_t> out;
    for (size_t i = 0; i < study.parts().size() && out.size() < 4; ++i) {
      if (keep(*study.parts()[i])) out.push_back(i);
    }
    return out;
  };
  const auto isLed = [](const Component& c) { return c.type == "led" || c.type == "rgb_led"; };
  if (parts.empty()) {
    parts = q == Quantity::Resistance ? ofType([](const Component& c) { return isResistanceBased(c.type); })
            : q == Quantity::Power    ? ofType([](const Component& c) { return c.type == "resistor"; })
                                      : ofType(isLed);
  }
  if (parts.empty()) return std::nullopt;
  std::vector<std::string> lines;
  for (const size_t i : parts) {
    const Component& c = *study.parts()[i];
    if (lines.size() >= 4) break;
    if (q == Quantity::Current) {
      lines.push_back(judgedCurrent(study, i));
    } else if (q == Quantity::Voltage) {
      std::string line = formatVolts(voltageAcross(study, i)) + " is across " + partName(study, i) + ".";
      if (isLed(c)) line += " What matters for an LED is its current: " + judgedCurrent(study, i);
      lines.push_back(line);
    } else if (q == Quantity::Power) {
      const double watts = voltageAcross(study, i) * worstCurrent(study, i).first;
      std::string line = capitalized(partName(study, i)) + " turns " + formatWatts(watts) + " into heat";
      if (c.type == "resistor") {
        line += watts > 0.25 ? ": that is too much for a common 0.25 W (250 mW) resistor, which would get hot; use one rated for more, or a bigger value."
                             : ": that is fine, under the 0.25 W (250 mW) a common small resistor can take.";
      } else {
        line += ".";
      }
      lines.push_back(line);
    } else if (isResistanceBased(c.type)) {
      std::string line = capitalized(partName(study, i)) + " is " + formatOhms(c.properties.number("resistance").value_or(0)) + ".";
      // A resistor is too big or too small by the current it leaves the LEDs.
      const auto leds = ofType(isLed);
      for (const size_t led : leds) line += " With it, " + judgedCurrent(study, led);
      if (leds.empty()) line += " Whether that is too big depends on the current you need: current = voltage / resistance.";
      lines.push_back(line);
    }
  }
  // The current through a switch or a resistor is the current of the LEDs it feeds: those are judged too.
  if (q == Quantity::Current && std::none_of(parts.begin(), parts.end(), [&](size_t i) { return isLed(*study.parts()[i]); })) {
    for (const size_t led : ofType(isLed)) {
      if (lines.size() >= 8) break;
      lines.push_back(judgedCurrent(study, led));
      parts.push_back(led);
    }
  }
  if (lines.empty()) return std::nullopt;
  std::string out;
  for (const auto& line : lines) out += (out.empty() ? "" : "\n") + capitalized(line);
  // A danger elsewhere in the circuit is not hidden by a value that is fine.
  for (const Danger& d : study.dangers) {
    if (d.hazard && std::find(parts.begin(), parts.end(), d.part) == parts.end()) {
      out += "\nBut beware: " + d.text + " Fix: " + d.fix;
      break;
    }
  }
  return out;
}

}  // namespace

std::string answerChat(const std::vector<ChatMessage>& messages, const CircuitStudy& study,
                       const std::vector<BoardSketch>& sketches) {
  // The last user message, and the earlier ones for follow-ups ("and through the resistor?").
  std::vector<const std::string*> asked;
  for (auto it = messages.rbegin(); it != messages.rend() && asked.size() < 6; ++it) {
    if (it->role == "user") asked.push_back(&it->content);
  }
  const std::string text = asked.empty() ? std::string() : *asked.front();
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::string(CAPABILITIES);
  Question question = readQuestion(text);
  if (inAnotherLanguage(text, question.words)) {
    return "Sorry, I only understand English so far: please ask me again in English, for example \"Why is my LED not on?\"";
  }
  if (study.unreadable) {
    return "I couldn't read the description of your circuit, so I can't answer about it. Try again after changing "
           "something on the canvas.";
  }
  const bool readable = !study.unreadable;
  Mentions mentions = mentionsIn(question.meaning, study);
  nameByValues(mentions, question.meaning, study);
  // "The top resistor", "the bottom one": of several parts of one kind, the one nearest the supply's + or -.
  bool top = hasAny(question.words, {"top", "upper", "higher one"});
  bool bottom = hasAny(question.words, {"bottom", "lower one", "lower resistor"});
  // "The top one if the bottom one was 1k": the change has one place, the part asked about the other.
  if (top && bottom && !question.meaning.changes.empty()) {
    const std::string& changed = question.meaning.changes.front().place;
    top = changed == "bottom";
    bottom = changed == "top";
  }
  if ((top || bottom) && mentions.parts.size() >= 2 && study.solve.converged) {
    const auto highest = [&](size_t part) {
      double v = -1e300;
      for (size_t t = 0; t < study.parts()[part]->terminals.size(); ++t) v = std::max(v, terminalVoltage(study, part, t).value_or(-1e300));
      return v;
    };
    std::vector<size_t> sameKind;
    for (const size_t i : mentions.parts) {
      if (study.parts()[i]->type == study.parts()[mentions.parts.front()]->type) sameKind.push_back(i);
    }
    if (sameKind.size() >= 2) {
      const auto pick = std::max_element(sameKind.begin(), sameKind.end(), [&](size_t a, size_t b) {
        return top ? highest(a) < highest(b) : highest(a) > highest(b);
      });
      mentions.parts = {*pick};
    }
  }
  // "What is the voltage in the middle?": a divider's output, from the supply's - end.
  // ("Middle" alone also reads as a knob turned halfway: no change is meant here.)
  const bool onlyHalfway = std::all_of(question.meaning.changes.begin(), question.meaning.changes.end(), [](const ChangeSlot& c) {
    return c.kind == ChangeKind::Condition && c.condition == "half";
  });
  if (question.meaning.asks(Quantity::Voltage) && mentions.parts.empty() && onlyHalfway &&
      hasAny(question.words, {"middle", "midpoint", "mid point", "centre", "center", "between the resistors",
                              "between the two resistors", "divider output", "output of the divider", "out of the divider"})) {
    if (auto middles = dividerMiddles(study)) return *middles;
  }
  // "Is that a lot?", "too big?": the value the question before asked about, against its limit.
  if (asked.size() > 1 && question.words.size() <= 7 && question.meaning.quantities.empty() && question.meaning.changes.empty() &&
      mentions.parts.empty() &&
      hasAny(question.words, {"too big", "too much", "a lot", "too high", "too large", "too small", "too low", "too little",
                              "too many", "too few", "is that normal", "is it normal", "is that enough", "is it enough",
                              "is that ok", "is that okay", "is that fine", "is that good", "is that bad"})) {
    const Question earlier = readQuestion(*asked[1]);
    Mentions before = mentionsIn(earlier.meaning, study);
    nameByValues(before, earlier.meaning, study);
    // A value asked about a changed circuit is judged by the answers about changes.
    if (earlier.meaning.changes.empty()) {
      if (auto judged = judgedValue(earlier.meaning, before.parts, study)) return *judged;
    }
  }
  // "And when it's LOW?", "and after 3 seconds?": only a condition, asked of what the question before
  // asked; its own condition gives way to the new one.
  if (asked.size() > 1 && question.meaning.ranked.empty() && question.meaning.changes.empty() && question.words.size() <= 6 &&
      (question.meaning.condition || hasAny(question.words, {"low", "high"}))) {
    std::string earlier = lowercased(*asked[1]);
    for (const std::string_view clause : {" when ", " while ", " after ", " if "}) {
      if (const size_t at = earlier.find(clause); at != std::string::npos) earlier.resize(at);
    }
    while (!earlier.empty() && std::string_view("?!. ").find(earlier.back()) != std::string_view::npos) earlier.pop_back();
    Words rest = question.words;
    if (!rest.empty() && rest.front() == "and") rest.erase(rest.begin());
    std::string joined = earlier;
    for (const auto& w : rest) joined += " " + w;
    const Question combined = readQuestion(joined);
    if (!combined.meaning.ranked.empty()) {
      question = combined;
      mentions = mentionsIn(question.meaning, study);
      nameByValues(mentions, question.meaning, study);
    }
  }
  // A follow-up takes what it lacks from the questions before it.
  const bool followUp = hasAny(question.words, {"and", "what about", "how about", "also", "same", "it", "that", "them", "those"}) ||
                        question.words.size() <= 4;
  if (followUp && asked.size() > 1) {
    const bool needsParts = mentions.parts.empty() && mentions.missing.empty() &&
                            (question.intent == Ask::Numbers || question.intent == Ask::Power ||
                             question.intent == Ask::Resistance || question.intent == Ask::Brightness ||
                             question.intent == Ask::Why);
    const bool needsIntent = question.intent == Ask::None && (!mentions.parts.empty() || !mentions.types.empty());
    for (size_t k = 1; k < asked.size() && (needsParts || needsIntent); ++k) {
      const Question earlier = readQuestion(*asked[k]);
      if (needsIntent && earlier.intent != Ask::None && earlier.intent != Ask::Thanks && earlier.intent != Ask::Greeting) {
        question.intent = earlier.intent;
        if (!question.wantsAmps && !question.wantsVolts) {
          question.wantsAmps = earlier.wantsAmps;
          question.wantsVolts = earlier.wantsVolts;
        }
        break;
      }
      if (needsParts) {
        const Mentions before = mentionsIn(earlier.meaning, study);
        if (!before.parts.empty()) {
          mentions.parts = before.parts;
          break;
        }
      }
    }
  }
  // "And the other one?": the parts of the kind asked about before that the question before did not name.
  if (asked.size() > 1 && mentions.parts.empty() && has(question.words, "other")) {
    const Question earlier = readQuestion(*asked[1]);
    const Mentions before = mentionsIn(earlier.meaning, study);
    std::vector<size_t> others;
    for (const size_t named : before.parts) {
      for (size_t i = 0; i < study.parts().size(); ++i) {
        if (study.parts()[i]->type == study.parts()[named]->type &&
            std::find(before.parts.begin(), before.parts.end(), i) == before.parts.end() &&
            std::find(others.begin(), others.end(), i) == others.end()) {
          others.push_back(i);
        }
      }
    }
    if (!others.empty()) {
      mentions.parts = others;
      if (question.intent == Ask::None) {
        question.intent = earlier.intent;
        question.wantsAmps = earlier.wantsAmps;
        question.wantsVolts = earlier.wantsVolts;
        question.meaning.quantities = earlier.meaning.quantities;
      }
    }
  }
  // A follow-up of a change: "what about 330?", "and with 9v?", "and blue?", "and the voltage then?".
  if (asked.size() > 1 && (followUp || question.words.size() <= 6)) {
    // The question just before, or the one its own short follow-ups ("why?") went back to; a change
    // asked about further back is not carried on.
    for (size_t k = 1; k < asked.size() && k < 4; ++k) {
      const Question earlier = readQuestion(*asked[k]);
      if (earlier.meaning.changes.empty()) {
        if (earlier.words.size() <= 4) continue;
        break;
      }
      QuestionMeaning& now = question.meaning;
      // "And 4k?": a new value for the part the earlier change was about.
      for (auto& n : now.changes) {
        for (const auto& c : earlier.meaning.changes) {
          if (c.kind != n.kind) continue;
          if (n.type.empty()) n.type = c.type;
          if (n.place.empty()) n.place = c.place;
        }
      }
      if (now.changes.empty()) {
        auto values = valuesIn(question.raw);
        std::erase_if(values, [&](const ValueSaid& v) {
          return std::any_of(now.namingValues.begin(), now.namingValues.end(), [&](double n) { return std::abs(n - v.value) < 1e-9; });
        });
        std::optional<double> bare;
        for (const auto& w : question.words) {
          if (!w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            bare = std::atof(w.c_str());
          }
        }
        std::string colour;
        for (const auto& w : question.words) {
          for (const auto c : {"red", "green", "blue", "yellow", "white", "infrared"}) {
            if (w == c) colour = w;
          }
        }
        for (ChangeSlot c : earlier.meaning.changes) {
          bool changed = false;
          for (const auto& v : values) {
            if ((c.kind == ChangeKind::Value && v.unit == Unit::Ohms) || (c.kind == ChangeKind::Supply && v.unit == Unit::Volts)) {
              c.value = v.value;
              changed = true;
            }
          }
          if (!changed && values.empty() && bare && (c.kind == ChangeKind::Value || c.kind == ChangeKind::Supply)) {
            c.value = *bare;
            changed = true;
          }
          if (!changed && c.kind == ChangeKind::Colour && !colour.empty()) {
            c.colour = colour;
            changed = true;
          }
          // "And the voltage on the LED then?": the same change, another quantity; "why?" asks why the change does that.
          const bool why = (question.words.size() <= 4 && hasAny(question.words, {"why", "how come", "how so"})) ||
                           (question.words.size() <= 6 && (question.intent == Ask::Fix || question.intent == Ask::Safety) &&
                            (question.intent == Ask::Fix || hasAny(question.words, {"that", "it", "this", "then", "now"})));
          if (changed || why || has(question.words, "then") || (!question.words.empty() && question.words.front() == "and" && values.empty() && !bare && colour.empty())) {
            now.changes.push_back(c);
          }
        }
        // A value given for a sensor's condition keeps to that sensor.
        for (const auto& c : earlier.meaning.changes) {
          if (c.kind == ChangeKind::Condition && !now.changes.empty()) {
            for (auto& n : now.changes) {
              if (n.kind == ChangeKind::Value && n.type.empty()) n.type = c.type;
            }
          }
        }
      }
      if (!now.changes.empty() && (question.intent == Ask::None || question.intent == Ask::Describe)) {
        question.intent = earlier.intent == Ask::None ? Ask::Describe : earlier.intent;
        if (now.intent == Intent::None) now.intent = earlier.meaning.intent;
      }
      if (!now.changes.empty() && mentions.parts.empty()) {
        Mentions before = mentionsIn(earlier.meaning, study);
        nameByValues(before, earlier.meaning, study);
        mentions.parts = before.parts;
      }
      break;
    }
  }

  // "Ok I did that, how much current now?", "I replaced it": the fix the earlier answers gave is made
  // (a backwards LED turned round, the open switch, button or fuse that keeps a part dark closed).
  const bool changesNothing = std::all_of(question.meaning.changes.begin(), question.meaning.changes.end(),
                                          [](const ChangeSlot& c) { return c.kind == ChangeKind::Swap && c.with.empty(); });
  if (asked.size() > 1 && changesNothing && study.solve.converged &&
      hasAny(question.words, {"i did that", "i did it", "did that", "done that", "i fixed it", "i replaced it", "i replace it",
                              "i pressed it", "i press it", "i closed it", "i close it", "i flipped it", "i flip it",
                              "i turned it", "i turn it", "i swapped it", "i swap it", "i changed it", "i change it",
                              "i reset it"}) &&
      !hasAny(question.words, {"how do i", "how can i", "what if", "can i", "should i", "if i", "when i", "could i"})) {
    std::vector<ChangeSlot> fixes;
    std::vector<size_t> fixed;
    const auto& parts = study.parts();
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts[i]->type != "led" || parts[i]->terminals.size() != 2) continue;
      const auto anode = terminalVoltage(study, i, 0), cathode = terminalVoltage(study, i, 1);
      if (anode && cathode && *cathode - *anode > 0.5) {
        fixes.push_back({ChangeKind::Reverse, "led", {}, "", ""});
        fixed.push_back(i);
        break;
      }
    }
    for (size_t i = 0; i < parts.size() && fixes.empty(); ++i) {
      const PartRole role = partRole(parts[i]->type);
      if ((role != PartRole::Switch && role != PartRole::Protection) || parts[i]->properties.boolean("closed").value_or(true)) continue;
      const CircuitStudy closed = studyChanged(study, switchedPart(study.circuit, i, true));
      if (changesBetween(study, closed).find(onWord(parts[i]->type == "buzzer" ? "buzzer" : "")) == std::string::npos &&
          changesBetween(study, closed).find("starts") == std::string::npos) {
        continue;
      }
      fixes.push_back({ChangeKind::Close, parts[i]->type, {}, "", ""});
      fixed.push_back(i);
    }
    if (!fixes.empty()) {
      question.meaning.changes = fixes;
      if (mentions.parts.empty()) mentions.parts = fixed;
    }
  }
  std::string answer;
  bool safetyIncluded = false;
  // "Is the switch open?": how a switch, button, fuse or breaker stands, and what flows through it.
  if (!question.words.empty() && (question.words.front() == "is" || question.words.front() == "are") &&
      hasAny(question.words, {"open", "closed", "pressed", "blown", "tripped", "intact", "released"}) && question.meaning.changes.empty()) {
    for (const size_t i : mentions.parts) {
      const Component& c = *study.parts()[i];
      if (!isClosedBased(c.type)) continue;
      const bool closed = c.properties.boolean("closed").value_or(true);
      answer = capitalized(partName(study, i)) + " is " + getValueLabel(c) + (closed ? ", so current can pass: " + formatAmps(currentThrough(study, i)) + " flows through it."
                                                                                   : ", so no current can pass through it.");
      if (c.type == "pushbutton" && !closed) answer += " A pushbutton only closes while it is held.";
      break;
    }
  }
  // A part Voltwick does not have: say so before any number.
  if (answer.empty() && mentions.foreignPart && mentions.types.empty() &&
      (question.intent == Ask::Numbers || question.intent == Ask::Power || question.intent == Ask::Resistance ||
       question.intent == Ask::Brightness || question.intent == Ask::Why || question.intent == Ask::Meter)) {
    answer = notInVoltwick(*mentions.foreignPart);
  }
  // "What if the delay is 200?": the sketch edited as said, then run.
  for (const auto& change : question.meaning.changes) {
    if (!answer.empty() || change.kind != ChangeKind::SketchDelay || !change.value || sketches.empty()) continue;
    std::vector<BoardSketch> edited = sketches;
    size_t edits = 0;
    const std::string ms = formatNumber(*change.value);
    for (auto& sketch : edited) {
      std::string& code = sketch.code;
      for (size_t at = code.find("delay("); at != std::string::npos; at = code.find("delay(", at + 6)) {
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(code[at - 1])) || code[at - 1] == '_')) continue;
        size_t end = at + 6;
        while (end < code.size() && std::isdigit(static_cast<unsigned char>(code[end]))) ++end;
        if (end == at + 6 || end >= code.size() || code[end] != ')') continue;
        code.replace(at + 6, end - at - 6, ms);
        ++edits;
      }
    }
    if (edits == 0) break;
    const std::string blinking = answerBlinkRate(mentions, study, edited);
    if (!blinking.empty()) {
      answer = "If you change " + std::string(edits == 1 ? "the delay" : "every delay") + " to delay(" + ms + "): " + blinking;
    }
  }
  // A question about a change is answered on the changed circuit, unless its own answer handles it.
  const Intent best = question.meaning.intent;
  if (answer.empty() && best != Intent::BlinkRate && best != Intent::PartHowTo && best != Intent::Observe && best != Intent::Arrangement &&
      best != Intent::Misconception) {
    answer = answerOnChanges(question, mentions, study);
    safetyIncluded = mentionsDanger(answer);
  }
  // Questions about a change, the sketch's rhythm, a part's calls or a pin, in the order the table
  // ranks them, before the everyday ones; an answerer with nothing to say leaves it to the next.
  for (const Intent intent : question.meaning.ranked) {
    if (!answer.empty()) break;
    switch (intent) {
      case Intent::WhatIf:
        if (asksWhatIf(question.words)) answer = answerWhatIf(question, mentions, study);
        break;
      case Intent::ValueChange:
        if (asksValueChange(question)) answer = answerValueChange(question, mentions, study);
        break;
      case Intent::BlinkRate:
        answer = answerBlinkRate(mentions, study, sketches);
        break;
      case Intent::PartHowTo:
        answer = answerPartHowTo(question, mentions, study);
        break;
      case Intent::Observe:
        answer = answerObserved(question, mentions, study, sketches);
        break;
      case Intent::Arrangement:
        answer = answerArrangement(mentions, study);
        break;
      case Intent::Misconception:
        answer = answerMisconception(question, mentions, study);
        break;
      case Intent::Pin: {
        const auto pins = pinsIn(question.words);
        const Ask i = question.intent;
        // "the current through the resistor on D13" is about the resistor.
        const bool aboutPart = !mentions.parts.empty() && (question.wantsAmps || i == Ask::Brightness);
        if (!pins.empty() && !aboutPart &&
            (i == Ask::Numbers || i == Ask::None || i == Ask::Describe || i == Ask::WhatIs || i == Ask::Meter ||
             i == Ask::Brightness)) {
          answer = answerPin(pins, study);
        }
        break;
      }
      default:
        break;
    }
  }
  if (answer.empty() && (best == Intent::WhatIf || best == Intent::ValueChange)) {
    answer = answerOnChanges(question, mentions, study);
    safetyIncluded = mentionsDanger(answer);
  }
  if (answer.empty()) switch (question.intent) {
    case Ask::Thanks:
      answer = "You're welcome! Ask me anything else about your circuit.";
      break;
    case Ask::Greeting:
      answer = "Hi! " + std::string(CAPABILITIES);
      break;
    case Ask::Safety:
      answer = answerSafety(study);
      // "Will it blow up?": the answer to a question about harm is no where the circuit is safe.
      if (answer.rfind("Yes, ", 0) == 0 && asksHarm(question.words)) answer = "No, not as it stands: " + answer.substr(5);
      safetyIncluded = true;
      break;
    case Ask::Fix:
      answer = answerFix(study);
      safetyIncluded = true;
      break;
    case Ask::ResistorAdvice:
      answer = answerLedResistor(question, mentions, study);
      break;
    case Ask::Why:
      answer = study.empty() ? describeCircuit(study) : answerWhy(question, mentions, study);
      break;
    case Ask::Meter:
      answer = answerMeter(mentions.parts, study);
      // "What would an ammeter read if I had one?": with no meter, what one would show.
      if (answer.rfind("There is no meter", 0) == 0 && study.solve.converged) {
        const bool ammeter = has(question.words, "ammeter") || question.wantsAmps;
        const bool voltmeter = has(question.words, "voltmeter") || question.wantsVolts;
        if (ammeter || voltmeter) {
          answer += "\nWhat one would show: " + answerNumbers(ammeter, voltmeter && !ammeter, mentions.parts, study);
        }
      }
      break;
    case Ask::Power:
      answer = study.empty() ? describeCircuit(study) : answerPower(mentions.parts, study);
      break;
    case Ask::Resistance:
      answer = asksWholeCircuit(question) ? answerTotalResistance(study) : "";
      if (answer.empty()) answer = answerResistance(mentions.parts, study);
      break;
    case Ask::Brightness:
      answer = answerBrightness(mentions.parts, study);
      break;
    case Ask::Numbers:
      if (!mentions.missing.empty() && mentions.parts.empty()) {
        answer = notInCircuit(study, mentions.missing[0]);
      } else {
        answer = study.empty() ? describeCircuit(study) : answerNumbers(question.wantsAmps, question.wantsVolts, mentions.parts, study);
      }
      break;
    case Ask::WhatIs:
    case Ask::HowTo:
    case Ask::Sketch:
    case Ask::Describe:
    case Ask::None:
      break;
  }
  if (answer.empty()) {
    const auto sketch = findTopic(question.words, SKETCH_TOPICS);
    const auto part = findTopic(question.words, PART_TOPICS);
    if (mentions.foreignPart && mentions.types.empty()) answer = notInVoltwick(*mentions.foreignPart);
    else if (question.intent == Ask::Sketch && sketch) answer = std::string(*sketch);
    else if (question.intent == Ask::HowTo && part) answer = std::string(*part);
    else if (question.intent == Ask::HowTo && sketch) answer = std::string(*sketch);
    else if (question.intent == Ask::Describe) answer = fullDescription(study);
    else if ((question.intent == Ask::WhatIs || question.intent == Ask::None) && !mentions.types.empty()) answer = answerWhatIs(mentions, study);
    else if (sketch) answer = std::string(*sketch);
    else if (part) answer = std::string(*part);
    else if (question.intent == Ask::WhatIs) answer = describeCircuit(study);
    else answer = "Sorry, I didn't understand that question. " + std::string(CAPABILITIES);
  }
  (void)readable;
  // A sketch the board stops comes first: nothing the sketch should do happens.
  if (!sketches.empty() && !study.empty()) {
    const std::string stops = sketchStops(sketches);
    if (!stops.empty() && answer.find(stops.substr(0, 30)) == std::string::npos) answer = stops + "\n\n" + answer;
  }
  // Safety comes first wherever a part is in danger.
  if (!safetyIncluded && study.hasHazard()) answer = safetyFirst(study) + "\n\n" + answer;
  return answer;
}

std::string explainFindings(const std::vector<FindingBrief>& findings, const CircuitStudy& study) {
  std::vector<std::string> items;
  // Dangers to real parts first: too much current has no finding of its own.
  for (const auto& d : study.dangers) {
    if (d.hazard && d.kind != DangerKind::Short) items.push_back("Safety first: " + d.text + " Fix: " + d.fix);
  }
  // A short that stops the solve, sent only as the solver's finding (the Diagnostics dialog folds the
  // short's own finding into it), is told first as the danger it is, with what it does to the solve.
  const auto says = [&](std::string_view words) {
    return std::any_of(findings.begin(), findings.end(),
                       [&](const FindingBrief& f) { return lowercased(f.message).find(words) != std::string::npos; });
  };
  bool shortTold = false;
  if (says("singular matrix") && !says("short-circuited")) {
    for (const auto& d : study.dangers) {
      if (d.kind != DangerKind::Short) continue;
      items.push_back("Safety first: " + d.text + " Fix: " + d.fix + " Because of that, the simulator can't solve the circuit.");
      shortTold = true;
      break;
    }
  }
  std::vector<const FindingBrief*> ordered;
  for (const auto& f : findings) {
    if (!(shortTold && lowercased(f.message).find("singular matrix") != std::string::npos)) ordered.push_back(&f);
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const FindingBrief* a, const FindingBrief* b) {
    return findingRank(a->message) < findingRank(b->message);
  });
  for (const auto* f : ordered) {
    std::string text = explainOne(f->message, study);
    if (findingRank(f->message) == 0) text = "Safety first: " + text;
    if (std::find(items.begin(), items.end(), text) == items.end()) items.push_back(std::move(text));
  }
  // What keeps a part dark when no finding says so: reversed, starved by a neighbour, an open switch.
  if (!study.unreadable && study.solve.converged) {
    addUntoldDarkCauses(study, items, 12);
  }
  if (items.empty()) return "No problems found. " + fullDescription(study);
  std::string out = items.size() == 1 ? "There is one thing to look at:"
                                      : "There are " + std::to_string(items.size()) + " things to look at, most serious first:";
  for (size_t k = 0; k < items.size(); ++k) out += "\n" + std::to_string(k + 1) + ". " + items[k];
  if (study.cutShort()) out += "\n" + cutShortNote(study);
  return out;
}

std::string narrateEvents(const std::vector<std::string>& events, std::string_view circuitSummary) {
  // An empty summary is replaced by the heading of a circuit with no parts, so the other overload
  // gets a description with a part count of zero instead of blank text.
  return narrateEvents(events, studyCircuit(circuitSummary.empty() ? std::string_view("0 component(s):") : circuitSummary));
}

std::string narrateEvents(const std::vector<std::string>& events, const CircuitStudy& study) {
  constexpr size_t PARTS_NAMED = 3;
  if (events.empty()) return "Nothing has changed yet.";
  // Each part's toggles in the batch, in the order parts first changed.
  struct Toggles {
    std::string label, id;
    size_t count = 0;
    bool lastOn = false;
    size_t firstEvent = 0;
  };
  std::vector<Toggles> toggles;
  std::vector<std::pair<size_t, std::string>> other;  // event index, clause
  // Distinct ids per label. More than one means that the label alone does not identify a part,
  // which decides later between "the LED" and "an LED ... another LED".
  std::map<std::string, std::set<std::string>> idsOfLabel;
  for (size_t e = 0; e < events.size(); ++e) {
    // Label and id together identify a part. The same part toggled twice ends up in one entry with
    // a count of 2, while the index of its first event keeps the order of the batch.
    EventWords w = eventWords(events[e]);
    if (!w.switched) {
      other.emplace_back(e, withoutFullStop(std::move(w.text)));
      continue;
    }
    idsOfLabel[w.label].insert(w.id);
    auto it = std::find_if(toggles.begin(), toggles.end(), [&](const Toggles& t) { return t.label == w.label && t.id == w.id; });
    if (it == toggles.end()) {
      toggles.push_back({w.label, w.id, 0, w.on, e});
      // Taken afresh because push_back may have moved the elements. The entry starts at 0, and the
      // increment below counts this event for new and known parts alike.
      it = toggles.end() - 1;
    }
    ++it->count;
    it->lastOn = w.on;
  }
  std::map<std::string, size_t> unnamed;
  const auto nameOf = [&](const Toggles& t) {
    if (!study.unreadable) {
      for (size_t i = 0; i < study.parts().size(); ++i) {
        // The id is trusted only if the part's label agrees too, because an id may by now belong
        // to a part of another kind. Otherwise the name is made from the event's label alone.
        if (study.parts()[i]->id == t.id && std::string(componentLabelOrType(study.parts()[i]->type)) == t.label) return partName(study, i);
      }
    }
    std::string label = t.label;
    for (const auto type : COMPONENT_TYPES) {
      if (componentLabel(type) == t.label) label = partKind(type);
    }
    // A part the summary does not list is told apart without its id.
    if (idsOfLabel[t.label].size() <= 1) return "the " + label;
    // Counts how often a shared label was used, so the first such part is "an LED" and those after
    // it "another LED". This makes the function depend on being called once per part, in order.
    const bool first = unnamed[t.label]++ == 0;
    return (first ? article(label) : "another ") + label;
  };
  std::vector<std::string> switched;
  for (size_t k = 0; k < toggles.size(); ++k) {
    // The fourth entry stands for all that remain: five toggled parts give three names and "2 more
    // part(s) changed too".
    if (k == PARTS_NAMED) {
      switched.push_back(std::to_string(toggles.size() - PARTS_NAMED) + " more part(s) changed too");
      break;
    }
    const Toggles& t = toggles[k];
    const std::string name = nameOf(t);
    // Without the times the toggles were seen at, the rate is unknown: a count of toggles in a batch does not tell it.
    if (t.count >= 3) switched.push_back(name + " is blinking");
    else if (t.count == 2) switched.push_back(name + (t.lastOn ? " went off and came back on" : " flashed on and off again"));
    else switched.push_back(name + (t.lastOn ? " turned on" : " turned off"));
  }
  const auto join = [](const std::vector<std::string>& items, size_t limit, std::string_view separator, std::string_view last) {
    std::string s;
    const size_t shown = std::min(items.size(), limit);
    for (size_t i = 0; i < shown; ++i) {
      // The last separator is used only when nothing was cut: three items give "a, b and c". When
      // the list is too long, the count appended below takes the place of the last item.
      if (i > 0) s += i + 1 == shown && items.size() <= limit ? last : separator;
      s += items[i];
    }
    if (items.size() > limit) s += " and " + std::to_string(items.size() - limit) + " more change(s)";
    return s;
  };
  std::vector<std::string> otherTexts;
  // Moves the texts out but leaves the event indexes in place; the comparison of the two sentences
  // below still needs those.
  for (auto& [e, text] : other) otherTexts.push_back(std::move(text));
  std::vector<std::string> sentences;
  // The limit is one above the number of named parts, since the list may end with the summary
  // entry. With at most four entries, join does not cut it again.
  if (!switched.empty()) sentences.push_back(sentence(join(switched, PARTS_NAMED + 1, ", ", " and ")));
  if (!otherTexts.empty()) sentences.push_back(sentence(join(otherTexts, 2, "; ", "; ")));
  // The sentence of the kind that happened first comes first.
  if (sentences.size() == 2 && !other.empty() && (toggles.empty() || other.front().first < toggles.front().firstEvent)) {
    std::swap(sentences[0], sentences[1]);
  }
  // What is still wrong, unless this batch just reported it.
  bool reportsProblems = false;
  // Only events that begin with "New " count. If the batch announces a problem, repeating the
  // standing ones right after it would tell the same thing twice.
  for (const auto& e : events) reportsProblems = reportsProblems || e.rfind("New ", 0) == 0;
  if (!study.unreadable && !reportsProblems) {
    size_t told = 0;
    for (const auto& d : study.dangers) {
      // Two reminders at most, in the order of the study's dangers, so a narration stays short on
      // a circuit with many faults.
      if (told == 2) break;
      // A danger about a board pin is told without a name, so no part is looked up for it.
      const std::string name = d.kind == DangerKind::PinCurrent ? std::string() : partName(study, d.part);
      switch (d.kind) {
        case DangerKind::Broken: sentences.push_back(capitalized(name) + " is still out of range, so it counts as broken."); break;
        case DangerKind::LooseLead: sentences.push_back(capitalized(name) + " still has a loose lead."); break;
        case DangerKind::Short: sentences.push_back(capitalized(name) + " is still short-circuited."); break;
        case DangerKind::LedCurrent: sentences.push_back(capitalized(name) + " still draws too much current for an LED: add a resistor."); break;
        case DangerKind::PinCurrent: sentences.push_back("A board pin still has to give more current than it should: add a resistor."); break;
      }
      ++told;
    }
  }
  std::string out;
  for (const auto& s : sentences) out += (out.empty() ? "" : " ") + s;
  return out;
}

}  // namespace vw
