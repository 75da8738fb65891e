// The review's checks, each over the sketch's text, its compiled names, the board's wiring and its run.
#include "assist/review_checks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "model/catalogue.h"
#include "runtime/esp32_runtime.h"
#include "runtime/peripheral_power.h"
#include "runtime/sketch_machine.h"

namespace vw {

namespace {

constexpr size_t FOR_HEAD_MAX_TOKENS = 64;
// A for loop that waits at least this long in one go blocks the sketch noticeably.
constexpr double LONG_BLOCK_MS = 2000;
// ...and this long in a sketch that reads no input.
constexpr double LONG_BLOCK_ALONE_MS = 20000;
// On and off stretches all shorter than this are a blink too fast for the eye.
constexpr double VISIBLE_BLINK_MS = 40;
// How many misspelt names are compared with every declared one, so that a long sketch costs time in proportion.
constexpr size_t SUGGESTIONS_MAX = 24;
// Arduino functions a learner may know that the simulated board does not offer.
constexpr std::string_view ARDUINO_EXTRAS[] = {"map",  "random", "randomSeed", "abs",   "constrain", "min",  "max",
                                               "pow",  "sqrt",   "micros",     "String", "tone",     "noTone",
                                               "attachInterrupt", "shiftOut", "shiftIn"};

using Notes = std::vector<ReviewNote>;

std::string number(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

bool isPinFunction(const std::string& name) {
  return name == "pinMode" || name == "digitalWrite" || name == "digitalRead" || name == "analogRead" || name == "analogWrite";
}
bool isWrite(const std::string& name) { return name == "digitalWrite" || name == "analogWrite"; }
bool isRead(const std::string& name) { return name == "digitalRead" || name == "analogRead"; }

// The number a constant argument stands for: a literal, a negated one, or one of the board's named numbers.
std::optional<double> constantOf(const ReviewInput& in, std::span<const Token> arg) {
  if (arg.size() == 2 && arg[0].text == "-") {
    if (const auto v = numberOf(arg[1])) return -*v;
    return std::nullopt;
  }
  if (arg.size() != 1) return std::nullopt;
  if (const auto v = numberOf(arg[0])) return v;
  if (arg[0].text == "true") return 1.0;
  if (arg[0].text == "false") return 0.0;
  if (const auto it = in.run.numberConstants.find(arg[0].text); it != in.run.numberConstants.end()) return it->second;
  return std::nullopt;
}

std::string argText(std::span<const Token> arg) {
  std::string out;
  for (const auto& t : arg) out += (out.empty() || t.text == "(" || t.text == ")" || out.back() == '(' ? "" : " ") + t.text;
  return out;
}

// The pins the sketch's text writes, and those it sets to INPUT_PULLUP.
std::set<std::string> pinsWritten(const ReviewInput& in) {
  std::set<std::string> out;
  for (const auto& c : in.calls) {
    if (isWrite(c.name) && !in.member(c)) out.insert(in.pinOf(c));
  }
  return out;
}
bool pulledUp(const ReviewInput& in, const std::string& pin) {
  if (const PinUse* use = in.run.pin(pin); use && use->pulledUp) return true;
  return std::any_of(in.calls.begin(), in.calls.end(), [&](const Call& c) {
    return c.name == "pinMode" && c.args.size() == 2 && in.pinOf(c) == pin && c.args[1].size() == 1 && c.args[1][0].text == "INPUT_PULLUP";
  });
}

Notes unknownFunctions(const ReviewInput& in) {
  Notes notes;
  std::set<std::string> told;
  size_t suggestions = 0;
  for (const auto& c : in.calls) {
    if (in.member(c) || !in.run.stubNames.count(c.name) || !told.insert(c.name).second) continue;
    std::string text;
    std::optional<std::string> near;
    if (const auto it = in.knownByLowercase.find(lowercased(c.name)); it != in.knownByLowercase.end()) {
      text = c.name + "(...) isn't a function the board knows: did you mean " + it->second + "? Capitals matter.";
    } else if (++suggestions <= SUGGESTIONS_MAX && (near = in.suggest(c.name))) {
      text = c.name + "(...) isn't a function the board knows: did you mean " + *near + "? Check its spelling and capitals.";
    } else if (std::find(std::begin(ARDUINO_EXTRAS), std::end(ARDUINO_EXTRAS), c.name) != std::end(ARDUINO_EXTRAS)) {
      text = c.name + "(...) isn't available on the simulated board, so the call does nothing and gives no value.";
    } else {
      text = c.name + "(...) isn't a function the board knows, so the call does nothing. Check its spelling and "
                      "capitals (digitalWrite, not digitalwrite).";
    }
    notes.push_back({"unknown-function", c.line, text});
  }
  return notes;
}

// "Serial.prinln(...)": a member the board's object does not have.
Notes unknownMembers(const ReviewInput& in) {
  Notes notes;
  std::set<std::string> told;
  for (const auto& c : in.calls) {
    const std::string object = in.objectOf(c);
    if (object.empty()) continue;
    std::set<std::string> members;
    const std::string prefix = object + ".";
    for (auto it = in.run.knownNames.lower_bound(prefix); it != in.run.knownNames.end() && it->starts_with(prefix); ++it) {
      members.insert(it->substr(prefix.size()));
    }
    if (members.empty() || members.count(c.name) || !told.insert(prefix + c.name).second) continue;
    std::string text = object + "." + c.name + " isn't something the board's " + object + " offers";
    if (const auto near = closestName(c.name, members)) {
      text += ": did you mean " + object + "." + *near + "? Names must match exactly, capitals too.";
    } else {
      text += ", so the board stops the sketch when it gets there. Check its spelling and capitals.";
    }
    notes.push_back({"unknown-member", c.line, text});
  }
  return notes;
}

Notes missingPins(const ReviewInput& in) {
  Notes notes;
  std::set<std::string> told;
  for (const auto& c : in.calls) {
    if (!isPinFunction(c.name) || in.member(c)) continue;
    const std::string pin = in.pinOf(c);
    if (!missingPin(pin) || !told.insert(pin).second) continue;
    notes.push_back({"missing-pin", c.line, pin + " isn't a pin of this ESP32 board: it has D0 to D13 and A0 to A7. Use one of "
                                                  "those, the one your part is wired to (e.g. D13)."});
  }
  return notes;
}

Notes writesBeforePinMode(const ReviewInput& in) {
  std::map<std::string, std::pair<int, size_t>> outputAt;  // pin -> earliest pinMode(OUTPUT)
  for (const auto& c : in.calls) {
    if (c.name != "pinMode" || c.args.size() != 2 || c.args[1].size() != 1 || c.args[1][0].text != "OUTPUT") continue;
    const std::string pin = in.pinOf(c);
    const auto key = in.order(c.at);
    if (!outputAt.count(pin) || key < outputAt[pin]) outputAt[pin] = key;
  }
  Notes notes;
  std::set<std::string> told;
  for (const auto& c : in.calls) {
    if (!isWrite(c.name) || in.member(c)) continue;
    const std::string pin = in.pinOf(c);
    // An undeclared name or a pin the board lacks is told by its own check: pinMode can't mend it.
    if (pin.empty() || in.run.stubNames.count(pin) || missingPin(pin)) continue;
    const auto it = outputAt.find(pin);
    if ((it == outputAt.end() || in.order(c.at) < it->second) && told.insert(pin).second) {
      notes.push_back({"write-before-pinmode", c.line, c.name + " on " + pin + " before any pinMode(" + pin + ", OUTPUT). Add pinMode(" +
                                                            pin + ", OUTPUT); to setup() so the pin can drive a part."});
    }
  }
  return notes;
}

Notes unwiredWrites(const ReviewInput& in) {
  Notes notes;
  std::set<std::string> told;
  for (const auto& c : in.calls) {
    if (!isWrite(c.name) || in.member(c)) continue;
    const std::string pin = in.pinOf(c);
    if (in.unwired(pin) && told.insert(pin).second) {
      notes.push_back({"unwired-write", c.line, pin + " is written but nothing is wired to it on the board."});
    }
  }
  return notes;
}

// analogWrite's value, as written and as the run gave it.
Notes analogWriteRange(const ReviewInput& in) {
  Notes notes;
  std::set<std::string> told;  // pins whose values are told
  for (const auto& c : in.calls) {
    if (c.name != "analogWrite" || in.member(c) || c.args.size() != 2) continue;
    const auto value = constantOf(in, c.args[1]);
    if (value && (*value < 0 || *value > 255)) {
      told.insert(in.pinOf(c));
      notes.push_back({"analog-write-range", c.line, "analogWrite takes a value from 0 to 255, not " + c.args[1].back().text +
                                                         (*value < 0 ? " below zero" : "") + ". 255 is full brightness."});
    }
  }
  for (const PinUse& use : in.run.pins) {
    if (told.count(use.pin) || (use.highestAnalogWrite <= 255 && use.lowestAnalogWrite >= 0)) continue;
    // The call that gave the value: one on this pin whose value is not a constant, else the first such call.
    const Call* at = nullptr;
    for (const auto& c : in.calls) {
      if (c.name != "analogWrite" || in.member(c) || c.args.size() != 2 || constantOf(in, c.args[1])) continue;
      if (in.pinOf(c) == use.pin) {
        at = &c;
        break;
      }
      if (!at) at = &c;
    }
    if (!at) continue;
    const bool high = use.highestAnalogWrite > 255;
    const std::string value = argText(at->args[1]);
    notes.push_back({"analog-write-range", at->line,
                     "analogWrite takes a value from 0 to 255, but while the sketch ran " + value + " reached " +
                         number(high ? use.highestAnalogWrite : use.lowestAnalogWrite) + " on " + use.pin + ". " +
                         (high ? "Past 255 the pin just stays at full, so the brightness stops changing. "
                               : "Below 0 the pin just stays off. ") +
                         "Keep " + value + " between 0 and 255, e.g. turn back when it reaches the end."});
  }
  return notes;
}

// The board's analog inputs, as its own names list them ("A0" to "A7").
std::string analogPins(const ReviewInput& in) {
  std::vector<std::pair<int, std::string>> pins;
  for (const auto& name : in.run.knownNames) {
    if (name.size() >= 2 && name[0] == 'A' && std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      pins.emplace_back(std::stoi(name.substr(1)), name);
    }
  }
  std::sort(pins.begin(), pins.end());
  if (pins.empty()) return "an analog pin";
  return "an analog pin (" + pins.front().second + (pins.size() > 1 ? " to " + pins.back().second : "") + ")";
}

bool hasAnalogInput(const ReviewInput& in, const std::string& pin) {
  return !pin.empty() && pin[0] == 'A' && in.run.knownNames.count(pin);
}

Notes analogReadPins(const ReviewInput& in) {
  Notes notes;
  std::set<std::string> told;
  for (const auto& c : in.calls) {
    if (c.name != "analogRead" || in.member(c)) continue;
    const std::string pin = in.pinOf(c);
    // A pin label the board knows, but not one of its analog inputs.
    if (pin.empty() || missingPin(pin) || !in.run.knownNames.count(pin) || hasAnalogInput(in, pin) || !told.insert(pin).second) continue;
    notes.push_back({"analog-read-pin", c.line, "analogRead(" + pin + "): " + pin + " has no analog input, so it can't measure a voltage. "
                                                "Wire the sensor to " + analogPins(in) + " and read that pin."});
  }
  return notes;
}

Notes floatingReads(const ReviewInput& in) {
  Notes notes;
  if (!in.wiring.known) return notes;
  const std::set<std::string> written = pinsWritten(in);
  std::set<std::string> told;
  for (const auto& c : in.calls) {
    if (!isRead(c.name) || in.member(c)) continue;
    const std::string pin = in.pinOf(c);
    if (!in.unwired(pin) || written.count(pin) || pulledUp(in, pin) || !told.insert(pin).second) continue;
    if (const PinUse* use = in.run.pin(pin); use && use->writes > 0) continue;
    std::string text = pin + " is read, but nothing is wired to it on the board, so it floats and reads nothing useful "
                             "(a real pin picks up noise and reads at random). Wire the sensor or button to " + pin + ".";
    if (c.name == "digitalRead") {
      text += " For a button wired from " + pin + " to GND, use pinMode(" + pin + ", INPUT_PULLUP); so it reads HIGH until pressed.";
    }
    notes.push_back({"floating-read", c.line, text});
  }
  // Pins read through a name the text does not resolve ("pins[i]"): the run knows which they were.
  const Call* unresolved = nullptr;
  for (const auto& c : in.calls) {
    if (isRead(c.name) && !in.member(c) && in.pinOf(c).empty() && !unresolved) unresolved = &c;
  }
  for (const PinUse& use : in.run.pins) {
    if (!unresolved || told.count(use.pin) || !(use.digitalReads || use.analogReads) || use.pulledUp || use.writes > 0) continue;
    if (!in.unwired(use.pin) || written.count(use.pin)) continue;
    told.insert(use.pin);
    notes.push_back({"floating-read", unresolved->line,
                     use.pin + " is read, but nothing is wired to it on the board, so it floats and reads nothing useful "
                               "(a real pin picks up noise and reads at random). Wire the sensor or button to " + use.pin + "."});
  }
  return notes;
}

Notes displayWithoutOled(const ReviewInput& in) {
  if (!in.study || in.wiring.hasOled) return {};
  for (size_t i = 0; i + 1 < in.tokens.size(); ++i) {
    if (in.tokens[i].text == "display" && in.tokens[i + 1].text == ".") {
      return {{"display-without-oled", in.tokens[i].line, "The sketch draws on a display, but the circuit has no OLED. Add a 0.96\" OLED "
                                                          "and wire GND, VCC, SCL and SDA to the board."}};
    }
  }
  return {};
}

// A display or distance sensor the sketch uses that the circuit gives no supply: like a real one, it
// shows or measures nothing, however right the sketch is.
Notes unpoweredPeripherals(const ReviewInput& in) {
  if (!in.study || !in.study->solve.converged) return {};
  const CircuitStudy& study = *in.study;
  std::optional<int> displayLine, echoLine;
  for (size_t i = 0; i + 1 < in.tokens.size() && !displayLine; ++i) {
    if (in.tokens[i].text == "display" && in.tokens[i + 1].text == ".") displayLine = in.tokens[i].line;
  }
  for (const auto& c : in.calls) {
    if (c.name == "pulseIn" && !echoLine) echoLine = c.line;
  }
  Notes notes;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const Component& part = *study.parts()[i];
    const bool oled = part.type == "oled96" && displayLine, sensor = part.type == "ultrasonic" && echoLine;
    if ((!oled && !sensor) || isPowered(study.graph, i, study.solve.nodeVoltages)) continue;
    const double volts = supplyVolts(study.graph, i, study.solve.nodeVoltages).value_or(0);
    const std::string what = oled ? "display" : "distance sensor";
    notes.push_back({"peripheral-without-power", oled ? *displayLine : *echoLine,
                     "The sketch uses the " + what + ", but it " +
                         (volts > 0.05 ? "gets only " + formatVolts(volts) + " across its VCC and GND" : std::string("has no power")) +
                         ", so it " + (oled ? "shows nothing" : "measures nothing (pulseIn gets no echo)") +
                         ". Wire its VCC to the board's " + (oled ? "3V3" : "5V") + " and its GND to GND."});
  }
  return notes;
}

// Drawing that is never sent to the screen: display.display() shows the frame drawn so far.
Notes displayNeverShown(const ReviewInput& in) {
  const Call* firstDraw = nullptr;
  for (const auto& c : in.calls) {
    if (in.objectOf(c) != "display") continue;
    if (c.name == "display") return {};
    const bool draws = c.name.starts_with("print") || c.name.starts_with("draw") || c.name.starts_with("fill");
    if (draws && !firstDraw) firstDraw = &c;
  }
  if (!firstDraw || (in.run.framesShown > 0)) return {};
  return {{"display-never-shown", firstDraw->line,
           "The sketch draws on the display but never calls display.display(), so the screen stays blank: the drawing "
           "waits in the board's memory until display.display(); sends it. Add display.display(); after the drawing."}};
}

Notes undeclaredNames(const ReviewInput& in) {
  Notes notes;
  std::set<std::string> told;
  std::set<std::string> usedAsPin;
  for (const auto& c : in.calls) {
    if (isPinFunction(c.name) && !c.args.empty() && c.args[0].size() == 1) usedAsPin.insert(c.args[0][0].text);
    if (!in.member(c) && in.run.stubNames.count(c.name)) told.insert(c.name);  // told as a function
  }
  size_t suggestions = 0;
  const auto& t = in.tokens;
  std::vector<bool> libraryArgument(t.size(), false);
  for (const auto& c : in.calls) {
    if (in.objectOf(c).empty() || !in.run.knownNames.count(in.objectOf(c) + "." + c.name)) continue;
    for (const auto& arg : c.args) {
      for (const Token& a : arg) libraryArgument[static_cast<size_t>(&a - t.data())] = true;
    }
  }
  for (size_t i = 0; i < t.size(); ++i) {
    if (!isWord(t[i]) || !in.run.stubNames.count(t[i].text) || missingPin(t[i].text) || told.count(t[i].text)) continue;
    const bool called = i + 1 < t.size() && (t[i + 1].text == "(" || t[i + 1].text == ".");
    const bool member = i > 0 && t[i - 1].text == ".";
    const bool preprocessor = i > 0 && (t[i - 1].text == "#" || (i > 1 && t[i - 2].text == "#"));
    // "Motor m;": an object of a library the board doesn't simulate, declared right here.
    const bool declaration = i > 0 && isWord(t[i - 1]) && t[i - 1].text != "return";
    if (called || member || preprocessor || declaration) continue;
    told.insert(t[i].text);
    std::string note = t[i].text + " isn't declared anywhere, so it has no value and the board can't use it.";
    std::optional<std::string> near;
    if (const auto it = in.knownByLowercase.find(lowercased(t[i].text)); it != in.knownByLowercase.end()) near = it->second;
    else if (++suggestions <= SUGGESTIONS_MAX) near = in.suggest(t[i].text);
    // A constant's name (SSD1306_SWITCHCAPVCC) given to a call of one of the board's library objects
    // (display.begin(...)): the library's own, which the board's call does without; only a near miss of a
    // known name is told.
    const bool constantName = t[i].text.find('_') != std::string::npos &&
                              std::all_of(t[i].text.begin(), t[i].text.end(), [](char ch) { return std::isupper(static_cast<unsigned char>(ch)) || std::isdigit(static_cast<unsigned char>(ch)) || ch == '_'; });
    if (libraryArgument[i] && constantName && !near) continue;
    if (near) {
      note += " Did you mean " + *near + "? Names must match exactly, capitals too.";
    } else if (t[i].text == "LED_BUILTIN") {
      note += " This board has no built-in LED: use the pin your LED is wired to, e.g. D13.";
    } else if (i > 0 && t[i - 1].text == "(" && i + 1 < t.size() && t[i + 1].text == ")" && i > 1 && t[i - 2].text == "println") {
      note += " To print the word itself, put it in quotes: \"" + t[i].text + "\".";
    } else {
      note += " Declare it before setup(), e.g. " + (usedAsPin.count(t[i].text) ? "const int " + t[i].text + " = D13;" : "int " + t[i].text + " = 0;");
      if (i > 1 && t[i - 1].text == "(" && (t[i - 2].text == "println" || t[i - 2].text == "print")) {
        note += " To print the word itself, put it in quotes: \"" + t[i].text + "\".";
      }
    }
    notes.push_back({"undeclared-name", t[i].line, note});
  }
  return notes;
}

// "if (count = 10)": a lone = inside a condition sets the variable instead of comparing it.
Notes assignmentInCondition(const ReviewInput& in) {
  Notes notes;
  const auto& t = in.tokens;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if ((t[i].text != "if" && t[i].text != "while") || t[i + 1].text != "(") continue;
    const size_t close = in.partner[i + 1];
    int depth = 0;
    for (size_t k = i + 2; k < close && k < t.size(); ++k) {
      depth += t[k].text == "(" ? 1 : t[k].text == ")" ? -1 : 0;
      if (depth != 0 || t[k].text != "=" || k + 1 >= close) continue;
      static constexpr std::string_view JOINED = "=!<>+-*/%&|^";
      if (JOINED.find(t[k - 1].text[0]) != std::string_view::npos || t[k + 1].text == "=") continue;
      const std::string name = t[k - 1].text, value = t[k + 1].text;
      notes.push_back({"assignment-in-condition", t[i].line,
                       t[i].text + " (" + name + " = " + value + ") sets " + name + " to " + value +
                           " instead of comparing, so the test doesn't check anything. Use == to compare: " + t[i].text + " (" +
                           name + " == " + value + ")."});
      break;
    }
  }
  return notes;
}

// "if (...);": the semicolon is the whole of what the if controls.
Notes straySemicolon(const ReviewInput& in) {
  Notes notes;
  const auto& t = in.tokens;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].text != "if" || t[i + 1].text != "(") continue;
    const size_t close = in.partner[i + 1];
    if (close + 1 >= t.size() || t[close + 1].text != ";") continue;
    notes.push_back({"stray-semicolon", t[i].line,
                     "The ; right after if (...) ends the if there, so it controls nothing and the code below it always runs, "
                     "whatever the condition. Remove that ; so the if controls the { } block after it."});
  }
  return notes;
}

// Serial output before Serial.begin(...): on a real board nothing reaches the Serial Monitor.
Notes serialBeforeBegin(const ReviewInput& in) {
  std::optional<std::pair<int, size_t>> begin;
  for (const auto& c : in.calls) {
    if (c.name == "begin" && in.objectOf(c) == "Serial" && (!begin || in.order(c.at) < *begin)) begin = in.order(c.at);
  }
  for (const auto& c : in.calls) {
    const bool printing = c.name == "print" || c.name == "println" || c.name == "printf" || c.name == "write";
    if (!printing || in.objectOf(c) != "Serial") continue;
    if (begin && !(in.order(c.at) < *begin)) continue;
    return {{"serial-before-begin", c.line,
             "Serial." + c.name + " is used " + (begin ? "before" : "without") +
                 " Serial.begin(...): on a real board nothing shows in the Serial Monitor until it has run. Put "
                 "Serial.begin(115200); first in setup()."}};
  }
  return {};
}

// The statements of one { } block, as the toggle check reads them.
struct Step {
  enum Kind { Write, Wait, Unknown, Other } kind;
  std::string pin;
  double value = 0;
  int line = 0;
};

// Where the statement starting at k ends (the index after it), with compound statements read whole; past a
// few levels of nesting, the rest of the block.
size_t statementEnd(const ReviewInput& in, size_t k, size_t close, int depth = 0) {
  const auto& t = in.tokens;
  if (k >= close || depth > 32) return close;
  if (t[k].text == "{") return std::min(in.partner[k] + 1, close);
  if ((t[k].text == "if" || t[k].text == "for" || t[k].text == "while" || t[k].text == "switch") && k + 1 < close && t[k + 1].text == "(") {
    const size_t head = in.partner[k + 1];
    if (head + 1 >= close) return close;
    const size_t end = statementEnd(in, head + 1, close, depth + 1);
    if (t[k].text == "if" && end + 1 < close && t[end].text == "else") return statementEnd(in, end + 1, close, depth + 1);
    return end;
  }
  if (t[k].text == "do" && k + 1 < close) {
    size_t end = statementEnd(in, k + 1, close, depth + 1);
    while (end < close && t[end].text != ";") ++end;
    return std::min(end + 1, close);
  }
  for (size_t i = k; i < close; ++i) {
    if (t[i].text == "(" || t[i].text == "{") {
      i = std::min(in.partner[i], close);
      continue;
    }
    if (t[i].text == ";") return i + 1;
  }
  return close;
}

std::vector<Step> stepsOf(const ReviewInput& in, size_t open, size_t close) {
  std::vector<Step> steps;
  const auto& t = in.tokens;
  std::set<std::string> userFunctions;
  for (const auto& f : in.functions) userFunctions.insert(f.name);
  for (size_t k = open + 1; k < close;) {
    const size_t end = std::max(statementEnd(in, k, close), k + 1);
    Step step{Step::Other, "", 0, t[k].line};
    const bool simple = t[k].text != "{" && t[k].text != "if" && t[k].text != "for" && t[k].text != "while" && t[k].text != "do" &&
                        t[k].text != "switch";
    if (simple && isWrite(t[k].text) && k + 1 < end && t[k + 1].text == "(") {
      // Calls are listed in the order of their names in the text.
      const auto c = std::lower_bound(in.calls.begin(), in.calls.end(), k, [](const Call& call, size_t at) { return call.at < at; });
      if (c != in.calls.end() && c->at == k && c->args.size() == 2) {
        if (const auto v = constantOf(in, c->args[1])) step = Step{Step::Write, in.pinOf(*c), *v, c->line};
      }
      if (step.kind != Step::Write) step.kind = Step::Unknown;
    } else {
      for (size_t i = k; i < end; ++i) {
        const bool call = i + 1 < end && t[i + 1].text == "(" && isWord(t[i]);
        if (t[i].text == "delay" || t[i].text == "delayMicroseconds" || (call && userFunctions.count(t[i].text))) {
          step.kind = t[i].text == "delay" || t[i].text == "delayMicroseconds" ? Step::Wait : Step::Unknown;
          if (step.kind == Step::Wait) break;
        }
        if (!simple && step.kind == Step::Other) step.kind = Step::Unknown;
        if (call && isWrite(t[i].text) && step.kind == Step::Other) step.kind = Step::Unknown;
      }
      if (!simple && step.kind == Step::Other) step.kind = Step::Unknown;
    }
    steps.push_back(step);
    k = end;
  }
  return steps;
}

// A pin switched one way and straight back, with nothing between that waits: in loop() and in every
// block inside it (the blocks of an if, a for or a while), loop() itself read round its end as well.
Notes toggleWithoutDelay(const ReviewInput& in) {
  if (!in.loop) return {};
  const FunctionBody& loop = in.functions[*in.loop];
  Notes notes;
  std::set<std::string> told;
  const auto blockNotes = [&](size_t open, size_t close, bool roundTheEnd) {
    const std::vector<Step> steps = stepsOf(in, open, close);
    const bool unknown = std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.kind == Step::Unknown; });
    const bool wrap = roundTheEnd && !unknown;
    const size_t n = steps.size();
    for (size_t a = 0; a < n; ++a) {
      if (steps[a].kind != Step::Write || told.count(steps[a].pin)) continue;
      // The next write of the same pin, coming round through loop()'s end when nothing unknown lies in between.
      for (size_t d = 1; d < n + (wrap ? 1 : 0) && (wrap || a + d < n); ++d) {
        const Step& s = steps[(a + d) % n];
        if (s.kind == Step::Wait || s.kind == Step::Unknown) break;
        if (s.kind != Step::Write || s.pin != steps[a].pin) continue;
        if ((s.value > 0) == (steps[a].value > 0)) break;
        const bool wraps = a + d >= n;
        const PinUse* use = in.run.pin(s.pin);
        // Within one pass of loop() the run confirms it: the level was undone in the same instant (unless the
        // run never got there). Round loop()'s end the board starts loop() again at once, while the run may
        // wait for its next step.
        if (roundTheEnd && !wraps && in.run.loopPasses > 0 && use && use->instantChanges == 0) break;
        const std::string first = steps[a].value > 0 ? "HIGH" : "LOW", second = s.value > 0 ? "HIGH" : "LOW";
        // A loop() that never waits at all switches the pin both ways at once, as fast as it runs.
        const bool neverWaits = wrap && std::none_of(steps.begin(), steps.end(), [](const Step& x) { return x.kind == Step::Wait; });
        const std::string looks = neverWaits ? "flickers faster than the eye can see and looks steadily on, only dimmer"
                                             : std::string("looks constantly ") + (s.value > 0 ? "on" : "off");
        std::string text = s.pin + " is switched " + first + " on line " + std::to_string(steps[a].line) + " and " + second +
                           (wraps ? " again on line " + std::to_string(s.line) + " when loop() starts over" : " on line " + std::to_string(s.line)) +
                           ", with no delay between, so it is " + first + " for no time at all: an LED on it doesn't blink, it " +
                           looks + ". Add a delay(500); after line " + std::to_string(steps[a].line) +
                           (neverWaits ? " and after line " + std::to_string(s.line) : std::string()) +
                           " so each state lasts long enough to see.";
        told.insert(s.pin);
        notes.push_back({"toggle-without-delay", steps[a].line, text});
        break;
      }
    }
  };
  blockNotes(loop.open, loop.close, true);
  for (size_t k = loop.open + 1; k < loop.close; ++k) {
    if (in.tokens[k].text == "{" && in.partner[k] < loop.close) blockNotes(k, in.partner[k], false);
  }
  return notes;
}

// delay(0.5) or a blink faster than the eye: delay counts whole milliseconds.
Notes shortDelays(const ReviewInput& in) {
  Notes notes;
  const Call* shortDelay = nullptr;
  for (const auto& c : in.calls) {
    if (c.name != "delay" || in.member(c) || c.args.size() != 1) continue;
    const auto v = constantOf(in, c.args[0]);
    if (v && *v > 0 && *v != std::floor(*v) && notes.empty()) {
      const double ms = *v * 1000;
      notes.push_back({"short-delay", c.line,
                       "delay(" + c.args[0][0].text + ") waits " + c.args[0][0].text + " milliseconds, not " + c.args[0][0].text +
                           " seconds: delay counts milliseconds, so this is far too short to see. For " + c.args[0][0].text +
                           " seconds write delay(" + number(ms) + ");."});
    }
    if (!shortDelay && (!v || (*v >= 0 && *v < VISIBLE_BLINK_MS)) && in.inFunction(c.at, in.loop)) shortDelay = &c;
  }
  if (!notes.empty() || !shortDelay) return notes;
  for (const PinUse& use : in.run.pins) {
    if (use.changes < 4 || use.instantChanges == use.changes || use.longestStretchMs >= VISIBLE_BLINK_MS) continue;
    notes.push_back({"short-delay", shortDelay->line,
                     use.pin + " switches on and off every " + number(std::max(use.longestStretchMs, 0.001)) +
                         " ms or less while the sketch runs, faster than the eye can follow: an LED on it looks steadily lit, "
                         "not blinking. For a blink you can see, wait at least about 100 ms each way, e.g. delay(500);."});
    break;
  }
  return notes;
}

// "if (analogRead(A0) > 5000)": a comparison the reading's range can never meet.
Notes impossibleConditions(const ReviewInput& in) {
  const auto& t = in.tokens;
  // Variables only ever given an analogRead: "int v = analogRead(A0);", "v = analogRead(A0);".
  std::map<std::string, bool> readings;  // name -> every assignment is a reading
  for (size_t i = 0; i + 2 < t.size(); ++i) {
    if (!isWord(t[i]) || t[i + 1].text != "=" || (i > 0 && t[i - 1].text == "=")) continue;
    if (t[i + 2].text == "=") continue;
    bool reading = t[i + 2].text == "analogRead" && i + 3 < t.size() && t[i + 3].text == "(";
    if (reading) {
      const size_t close = in.partner[i + 3];
      reading = close + 1 < t.size() && t[close + 1].text == ";";
    }
    auto [it, fresh] = readings.emplace(t[i].text, reading);
    if (!fresh) it->second = it->second && reading;
  }
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    const std::string& x = t[i].text;
    if (((x == "++" || x == "--" || x == "+=" || x == "-=") || (x == "+" && t[i + 1].text == "+") || (x == "-" && t[i + 1].text == "-") ||
         ((x == "+" || x == "-" || x == "*" || x == "/") && t[i + 1].text == "=")) ) {
      if (i > 0 && readings.count(t[i - 1].text)) readings[t[i - 1].text] = false;
      if (i + 2 < t.size() && readings.count(t[i + 2].text) && t[i + 1].text == x) readings[t[i + 2].text] = false;
    }
  }
  Notes notes;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if ((t[i].text != "if" && t[i].text != "while") || t[i + 1].text != "(") continue;
    const size_t close = std::min(in.partner[i + 1], t.size());
    for (size_t k = i + 2; k + 1 < close; ++k) {
      // What stands left of the comparison: a reading variable, or an analogRead(...) call closing here.
      std::string what;
      if (readings.count(t[k].text) && readings[t[k].text] && isWord(t[k])) {
        what = t[k].text;
      } else if (t[k].text == ")" && in.partner[k] < t.size() && in.partner[k] > 0 && t[in.partner[k] - 1].text == "analogRead") {
        what = "analogRead(...)";
      }
      if (what.empty()) continue;
      std::string op = t[k + 1].text;
      size_t at = k + 2;
      if (at < close && t[at].text == "=" && (op == ">" || op == "<" || op == "=")) {
        op += "=";
        ++at;
      }
      if (at >= close) continue;
      std::optional<double> limit = numberOf(t[at]);
      if (!limit && t[at].text == "-" && at + 1 < close && numberOf(t[at + 1])) limit = -*numberOf(t[at + 1]);
      if (!limit) continue;
      const double v = *limit;
      const bool never = (op == ">" && v >= ANALOG_READ_MAX) || (op == ">=" && v > ANALOG_READ_MAX) || (op == "==" && (v > ANALOG_READ_MAX || v < 0)) ||
                         (op == "<" && v <= 0) || (op == "<=" && v < 0);
      if (!never) continue;
      notes.push_back({"impossible-condition", t[i].line,
                       "The condition " + what + " " + op + " " + number(v) + " can never be true: analogRead gives 0 to " +
                           number(ANALOG_READ_MAX) + ", so the code it guards never runs. Compare with a value in that range "
                           "(the middle is about " + number(std::round(ANALOG_READ_MAX / 2)) + ")."});
      break;
    }
  }
  return notes;
}

// "int count = 0;" inside loop(), counted up there: it starts again from 0 on every pass.
Notes counterInLoop(const ReviewInput& in) {
  if (!in.loop) return {};
  const FunctionBody& loop = in.functions[*in.loop];
  const auto& t = in.tokens;
  // The stretches of loop() that repeat within one pass: for, while and do heads and bodies.
  std::vector<std::pair<size_t, size_t>> repeating;
  for (size_t k = loop.open + 1; k < loop.close; ++k) {
    if ((t[k].text == "for" || t[k].text == "while") && k + 1 < loop.close && t[k + 1].text == "(") {
      const size_t head = in.partner[k + 1];
      const size_t end = head + 1 < loop.close && t[head + 1].text == "{" ? in.partner[head + 1] : statementEnd(in, std::min(head + 1, loop.close - 1), loop.close);
      repeating.emplace_back(k, end);
    } else if (t[k].text == "do" && k + 1 < loop.close && t[k + 1].text == "{") {
      repeating.emplace_back(k, in.partner[k + 1]);
    }
  }
  // inRepeat[k]: token k lies within one of them (counted as stretches open over it).
  std::vector<int> opened(t.size() + 2, 0);
  for (const auto& [from, to] : repeating) {
    ++opened[from + 1];
    --opened[std::min(to, t.size()) + 1];
  }
  std::vector<bool> inRepeat(t.size() + 1, false);
  long open = 0;
  for (size_t k = 0; k < t.size(); ++k) {
    open += opened[k];
    inRepeat[k] = open > 0;
  }
  const auto repeats = [&](size_t at) { return at < inRepeat.size() && inRepeat[at]; };
  // Where each name stands in loop(), so that every declaration looks only at its own name.
  std::map<std::string, std::vector<size_t>> uses;
  for (size_t k = loop.open + 1; k < loop.close; ++k) {
    if (isWord(t[k])) uses[t[k].text].push_back(k);
  }
  Notes notes;
  int depth = 0;
  for (size_t k = loop.open + 1; k + 4 < loop.close; ++k) {
    depth += t[k].text == "{" ? 1 : t[k].text == "}" ? -1 : 0;
    if (depth != 0 || !isTypeWord(t[k].text) || t[k].text == "const" || t[k].text == "static") continue;
    if (k > 0 && (t[k - 1].text == "static" || t[k - 1].text == "const" || t[k - 1].text == "(")) continue;
    size_t n = k + 1;
    while (n < loop.close && isTypeWord(t[n].text)) ++n;
    if (n + 3 >= loop.close || !isWord(t[n]) || t[n + 1].text != "=" || !numberOf(t[n + 2]) || t[n + 3].text != ";") continue;
    const std::string& name = t[n].text;
    // How the variable changes outside the repeating stretches: by a constant step (count++, count += 1,
    // count = count + 1), or otherwise (sum += analogRead(A0): a total within one pass, not a counter).
    size_t steps = 0, others = 0;
    for (const size_t i : uses[name]) {
      if (i < n + 4 || i + 1 >= loop.close || repeats(i)) continue;
      const auto at = [&](size_t j) -> const std::string& {
        static const std::string none;
        return j < loop.close ? t[j].text : none;
      };
      const bool before = i >= 2 && ((t[i - 1].text == "+" && t[i - 2].text == "+") || (t[i - 1].text == "-" && t[i - 2].text == "-"));
      if (before || ((at(i + 1) == "+" || at(i + 1) == "-") && at(i + 2) == at(i + 1))) {
        ++steps;
      } else if ((at(i + 1) == "+" || at(i + 1) == "-") && at(i + 2) == "=") {
        (i + 4 < loop.close && numberOf(t[i + 3]) && t[i + 4].text == ";" ? steps : others) += 1;
      } else if (at(i + 1) == "=" && at(i + 2) != "=") {
        const bool step = at(i + 2) == name && (at(i + 3) == "+" || at(i + 3) == "-") && i + 5 < loop.close && numberOf(t[i + 4]) && t[i + 5].text == ";";
        (step ? steps : others) += 1;
      } else if ((at(i + 1) == "*" || at(i + 1) == "/" || at(i + 1) == "%") && at(i + 2) == "=") {
        ++others;
      }
    }
    if (steps == 1 && others == 0) {
      notes.push_back({"counter-in-loop", t[n].line,
                       name + " is declared inside loop(), so it starts again at " + t[n + 2].text + " every time loop() runs and "
                       "never counts past one step. Declare it above setup() (int " + name + " = " + t[n + 2].text + ";) so it keeps its value."});
    }
  }
  return notes;
}

Notes setupAndLoop(const ReviewInput& in) {
  Notes notes;
  for (const std::string_view wanted : {std::string_view("setup"), std::string_view("loop")}) {
    if ((wanted == "setup" ? in.setup : in.loop)) continue;
    // A function named nearly so is the one meant.
    const FunctionBody* near = nullptr;
    for (const auto& f : in.functions) {
      if (f.name != "setup" && f.name != "loop" && closestName(f.name, {std::string(wanted)})) near = &f;
    }
    const std::string name(wanted);
    if (near) {
      notes.push_back({"setup-loop-missing", in.tokens[near->open].line,
                       near->name + "() isn't " + name + "(): the board only runs functions named exactly setup() and loop(), so this "
                       "one never runs. Rename it " + name + "()."});
    } else {
      const int line = in.tokens.empty() ? 1 : in.tokens.back().line;
      notes.push_back({"setup-loop-missing", line,
                       name == "loop" ? "The sketch has no loop() function, so after setup() nothing runs again and again. Add "
                                        "void loop() { ... } with what should repeat (it may be empty: void loop() {})."
                                      : "The sketch has no setup() function, so nothing sets the pins up before loop() runs. Add "
                                        "void setup() { ... } above loop(), e.g. with pinMode(D13, OUTPUT);."});
    }
  }
  return notes;
}

// delay inside a long for loop: "for (...; i < N; ...) { ... delay(D); ... }".
Notes longBlockingFor(const ReviewInput& in) {
  const auto& t = in.tokens;
  // delayBefore[k]: the milliseconds of the delay(D) calls that begin before token k.
  std::vector<double> delayBefore(t.size() + 1, 0);
  for (size_t k = 0; k < t.size(); ++k) {
    const bool delay = k + 2 < t.size() && t[k].text == "delay" && t[k + 1].text == "(";
    delayBefore[k + 1] = delayBefore[k] + (delay ? numberOf(t[k + 2]).value_or(0) : 0);
  }
  // Only a sketch that reads its inputs misses something while it waits; one that doesn't, only when it waits very long.
  const bool readsInput = std::any_of(in.calls.begin(), in.calls.end(), [](const Call& c) { return isRead(c.name) || c.name == "pulseIn"; });
  Notes notes;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].text != "for" || t[i + 1].text != "(") continue;
    const size_t head = in.partner[i + 1];
    // A head is a few tokens; one that runs on is no counted loop.
    if (head + 1 >= t.size() || t[head + 1].text != "{" || head - i > FOR_HEAD_MAX_TOKENS) continue;
    std::optional<double> count;
    double start = 0, step = 1;
    for (size_t k = i + 2; k + 1 < head; ++k) {
      if (t[k].text == "=" && k > i + 2 && isWord(t[k - 1]) && numberOf(t[k + 1]) && t[k - 2].text != "<" && t[k - 2].text != ">") start = *numberOf(t[k + 1]);
      if ((t[k].text == "<" || t[k].text == ">") && numberOf(t[k + 1])) count = numberOf(t[k + 1]);
      if (t[k].text == "=" && (t[k - 1].text == "<" || t[k - 1].text == ">") && numberOf(t[k + 1])) count = *numberOf(t[k + 1]) + (t[k - 1].text == "<" ? 1 : -1);
      if (t[k].text == "=" && (t[k - 1].text == "+" || t[k - 1].text == "-") && numberOf(t[k + 1]) && *numberOf(t[k + 1]) > 0) step = *numberOf(t[k + 1]);
    }
    if (count) count = std::ceil(std::fabs(*count - start) / step);
    const size_t body = in.partner[head + 1];
    const double waits = body >= head + 4 && body < t.size() ? delayBefore[body - 2] - delayBefore[head + 1] : 0;
    if (count && waits > 0 && *count * waits >= (readsInput ? LONG_BLOCK_MS : LONG_BLOCK_ALONE_MS)) {
      notes.push_back({"long-blocking-for", t[i].line,
                       "This for loop waits about " + std::to_string(static_cast<long long>(*count * waits / 1000)) +
                           " s in one go; nothing else in the sketch runs meanwhile (buttons aren't read). Keep loops short "
                           "and let loop() do the repeating, or time with millis()."});
    }
  }
  return notes;
}

Notes runtimeStop(const ReviewInput& in) {
  if (!in.run.error) return {};
  return {{"runtime-stop", in.run.errorLine, runtimeErrorInWords(in.run)}};
}

// The danger of each wired pin the sketch may drive HIGH (digitalWrite or analogWrite with anything but LOW or 0)
// that has to give more than a pin should: the pin, its current, its limit and the fix.
Notes drivenPinDanger(const ReviewInput& in) {
  if (!in.study) return {};
  const CircuitStudy& study = *in.study;
  std::map<std::string, int> high;  // pin -> line of its first such write
  for (const auto& c : in.calls) {
    if (c.args.size() != 2 || c.args[1].empty() || in.member(c) || !isWrite(c.name)) continue;
    // Anything but a plain LOW or 0 may drive the pin: a variable that toggles does, sooner or later.
    const Token& value = c.args[1][0];
    const bool low = c.args[1].size() == 1 && (value.text == "LOW" || value.text == "false" || numberOf(value).value_or(1) <= 0);
    if (!low) high.emplace(in.pinOf(c), c.line);
  }
  Notes notes;
  for (size_t k = 0; k < study.pins.size(); ++k) {
    const BoardPin& pin = study.pins[k];
    const auto& label = study.parts()[pin.board]->terminals[pin.terminal].label;
    if (!label || !high.count(*label)) continue;
    const double amps = pinCurrent(study, study.pinHigh[k], pin);
    if (amps <= PIN_RECOMMENDED_AMPS) continue;
    std::optional<size_t> led;
    for (size_t i = 0; i < study.parts().size() && !led; ++i) {
      if (study.parts()[i]->type == "led" && currentIn(study.pinHigh[k], *study.parts()[i]) > PIN_RECOMMENDED_AMPS / 2) led = i;
    }
    const bool ledHarmed = led && currentIn(study.pinHigh[k], *study.parts()[*led]) > LED_MAX_AMPS;
    const std::string text =
        "hen the sketch drives " + pin.name + " HIGH, " + formatAmps(amps) + " flows out of the " + pin.name + " pin" +
        (led ? " and through " + partName(study, *led) : std::string()) + ", " +
        (amps > PIN_ABSOLUTE_MAX_AMPS ? "beyond the 40 mA an ESP32 pin can take (20 mA is the most it should give)"
                                      : "more than the 20 mA an ESP32 pin should give (40 mA damages it)") +
        (ledHarmed ? " and the 25 mA an LED can take" : "") +
        (amps > PIN_ABSOLUTE_MAX_AMPS ? (ledHarmed ? ": a real pin and LED would be damaged." : ": a real pin would be damaged.") : ".") +
        " Fix the circuit before running this: " + (led ? ledResistorFix(study, *led) : "add a resistor in series so the pin gives 20 mA or less.");
    notes.push_back({"pin-danger", high[*label], text, true});
  }
  return notes;
}

constexpr SketchCheck CHECKS[] = {
    {"pin-danger", drivenPinDanger},
    {"runtime-stop", runtimeStop},
    {"setup-loop-missing", setupAndLoop},
    {"unknown-function", unknownFunctions},
    {"unknown-member", unknownMembers},
    {"missing-pin", missingPins},
    {"write-before-pinmode", writesBeforePinMode},
    {"unwired-write", unwiredWrites},
    {"analog-write-range", analogWriteRange},
    {"analog-read-pin", analogReadPins},
    {"floating-read", floatingReads},
    {"display-without-oled", displayWithoutOled},
    {"display-never-shown", displayNeverShown},
    {"peripheral-without-power", unpoweredPeripherals},
    {"undeclared-name", undeclaredNames},
    {"assignment-in-condition", assignmentInCondition},
    {"stray-semicolon", straySemicolon},
    {"serial-before-begin", serialBeforeBegin},
    {"toggle-without-delay", toggleWithoutDelay},
    {"short-delay", shortDelays},
    {"impossible-condition", impossibleConditions},
    {"counter-in-loop", counterInLoop},
    {"long-blocking-for", longBlockingFor},
};

}  // namespace

const std::span<const SketchCheck> SKETCH_CHECKS{CHECKS};

const SketchCheck* findSketchCheck(std::string_view name) {
  for (const auto& c : CHECKS) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

std::string runtimeErrorInWords(const ReviewRun& run) {
  const std::string error = run.error.value_or("");
  const bool ends = !error.empty() && std::string_view(".!?").find(error.back()) != std::string_view::npos;
  const std::string out = "the board stopped the sketch with \u201C" + error + "\u201D" + (ends ? " " : ". ");
  if (error == STEP_LIMIT_MESSAGE) {
    return out + "This loop repeats without ever waiting" +
           (run.stoppedInSetup ? ", so setup() never finishes and loop() never starts." : ", so the board can't keep up.") +
           " Add a delay(...) inside it, or give it a condition that ends it.";
  }
  const std::string d = lowercased(error);
  if (d.find("depth") != std::string::npos || d.find("recurs") != std::string::npos) {
    return out + "A function keeps calling itself without end: give it a case that returns without calling again.";
  }
  return out + "Look at this line: the sketch can't go on past it.";
}

}  // namespace vw
