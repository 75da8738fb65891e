// The assistant's answers agree with the solver on circuits made for each case: board pins solved HIGH
// and LOW, dangers first, the real cause of a dark part, and the learner's own words understood.
#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "assist/assistant_answers.h"
#include "assist/assistant_service.h"
#include "assist/event_narration.h"
#include "assist/circuit_summary.h"
#include "assist_fixture.h"
#include "model/catalogue.h"
#include "model/circuit_json.h"
#include "model/geometry.h"

namespace vw {
namespace {

// A circuit wired by part ids and terminal names: "led.0" is the LED's terminal 0, "esp.D13" the board's pin.
class Made {
 public:
  // Returns the object itself so that calls can be chained. The builders below return such a chain
  // by value, which copies the lists but shares the components behind the pointers. Properties
  // given here are set on top of whatever createComponent put there.
  Made& part(const std::string& id, std::string_view type, std::vector<std::pair<std::string, PropertyValue>> props = {}) {
    auto c = std::make_shared<Component>(createComponent(id, type, 0, 0, 0));
    for (auto& [key, value] : props) c->properties.set(key, value);
    parts_.push_back(c);
    return *this;
  }
  // Terminals are looked up at once, so both parts must have been added before the wire that joins
  // them. Wires are not removed, so numbering them by the current count keeps their ids unique:
  // w0, w1 and so on.
  Made& wire(const std::string& from, const std::string& to) {
    auto w = std::make_shared<Wire>();
    w->id = "w" + std::to_string(wires_.size());
    w->fromTerminal = terminal(from);
    w->toTerminal = terminal(to);
    wires_.push_back(w);
    return *this;
  }
  std::string terminal(const std::string& name) const {
    // The name is split at its first dot, so "esp.D13" gives the part "esp" and the terminal
    // "D13". A part id must therefore not contain a dot.
    const size_t dot = name.find('.');
    const std::string id = name.substr(0, dot), which = name.substr(dot + 1);
    for (const auto& c : parts_) {
      if (c->id != id) continue;
      for (size_t t = 0; t < c->terminals.size(); ++t) {
        // Matches either the label or the position, in terminal order, and the first match wins.
        // Board pins are found by label, and the ends of simple parts by 0 or 1.
        if ((c->terminals[t].label && *c->terminals[t].label == which) || std::to_string(t) == which) return c->terminals[t].id;
      }
    }
    // Records a failure without stopping the test, so a mistyped name shows up with its text while
    // the empty id is passed on.
    ADD_FAILURE() << "no terminal " << name;
    return {};
  }
  Circuit circuit() const {
    // Copies pointers, not parts: circuits made from the same builder share their components.
    ComponentList list(parts_.begin(), parts_.end());
    return Circuit(std::move(list), wires_);
  }

 private:
  std::vector<std::shared_ptr<Component>> parts_;
  WireList wires_;
};

// The magnitude of a part's current as the window solves it, with a board pin driven when named.
double amps(const Made& made, const std::string& id, const std::string& highPin = "") {
  SolveOptions options;
  // The drive needs two terminals, the pin and the ground of the same part. For "esp.D13" the text
  // before the dot is "esp", which gives "esp.GND" as the return. With no pin named, the list
  // stays empty and the circuit is solved without a driven pin.
  if (!highPin.empty()) options.pinDrives.push_back({made.terminal(highPin), made.terminal(highPin.substr(0, highPin.find('.')) + ".GND"), 3.3});
  // The sign depends on the direction in which the branch is counted, and the answers give plain
  // magnitudes. A part without a branch current counts as 0.
  return std::fabs(solveCircuit(made.circuit(), options).branchCurrent(id).value_or(0));
}

// The same for example circuits read from a file, whose parts are known by the ids in that file.
double amps(const Circuit& circuit, const std::string& id) {
  return std::fabs(solveCircuit(circuit).branchCurrent(id).value_or(0));
}

// This text is the only thing the assistant learns about the circuit. The expected figures come
// from solving the circuit itself, so comparing the two also checks that the summary carries
// enough to reach the same numbers.
std::string summaryOf(const Made& made) { return buildCircuitSummary(made.circuit()); }

// The RGB LED example's board and LED with its colours wired straight to D9, D10 and D11.
Circuit rgbOnPins() {
  const Circuit example = test::exampleCircuit("rgb-led.json");
  ComponentList parts;
  for (const ComponentPtr& part : *example.components)
    if (part->type != "resistor") parts.push_back(part);
  WireList wires;
  for (const auto& [from, to] : std::initializer_list<std::pair<const char*, const char*>>{
           {"board-D9", "rgb-1-R"}, {"board-D10", "rgb-1-G"}, {"board-D11", "rgb-1-B"}, {"board-GND", "rgb-1-GND"}})
    wires.push_back(std::make_shared<const Wire>(Wire{std::string("w-") + from, from, to, {}}));
  return Circuit(std::move(parts), std::move(wires));
}

// --- The circuits ---

Made espLedNoResistor() {
  // No battery: the LED's loop runs only from D13 to GND, so it carries current only while that
  // pin is driven. Callers must name "esp.D13" to get the current in the lit state.
  return Made().part("esp", "esp32").part("led", "led", {{"color", std::string("red")}}).wire("esp.D13", "led.0").wire("led.1", "esp.GND");
}

// Battery terminal 1 is the plus side, and LED terminal 0 has to face it for the LED to conduct.
// With reversed set, both LED ends are swapped, so the loop stays closed and only the direction is
// wrong.
Made batteryResistorLed(double volts, double ohms, bool reversed = false) {
  return Made()
      .part("bat", "battery", {{"voltage", volts}})
      .part("res", "resistor", {{"resistance", ohms}})
      .part("led", "led", {{"color", std::string("red")}})
      .wire("bat.1", "res.0")
      .wire("res.1", reversed ? "led.1" : "led.0")
      .wire(reversed ? "led.0" : "led.1", "bat.0");
}

// Both LEDs start at the resistor's far end, so they see the same voltage. The red one conducts at
// a lower voltage than the green one needs and holds the junction there, which leaves the green
// one dark although its wiring is complete.
Made twoLedsOneResistor() {
  return Made()
      .part("bat", "battery", {{"voltage", 5.0}})
      .part("res", "resistor", {{"resistance", 220.0}})
      .part("red", "led", {{"color", std::string("red")}})
      .part("green", "led", {{"color", std::string("green")}})
      .wire("bat.1", "res.0")
      .wire("res.1", "red.0")
      .wire("res.1", "green.0")
      .wire("red.1", "bat.0")
      .wire("green.1", "bat.0");
}

Made bareLed(double volts) {
  return Made().part("bat", "battery", {{"voltage", volts}}).part("led", "led", {{"color", std::string("red")}}).wire("bat.1", "led.0").wire("led.1", "bat.0");
}

// The resistor hangs from + by one lead; the LED sits straight across the battery.
Made danglingResistor() {
  return Made()
      .part("bat", "battery", {{"voltage", 5.0}})
      .part("res", "resistor", {{"resistance", 220.0}})
      .part("led", "led", {{"color", std::string("red")}})
      .wire("bat.1", "res.0")
      .wire("bat.1", "led.0")
      .wire("led.1", "bat.0");
}

Made shortedBattery() {
  // Adds a wire straight between the battery's terminals and leaves the LED loop intact, so the
  // short is the only thing wrong.
  return batteryResistorLed(9, 220).wire("bat.0", "bat.1");
}

// One series loop that is complete except for the switch, so the open switch is the only reason
// for the dark LED.
Made openSwitch() {
  return Made()
      .part("bat", "battery", {{"voltage", 5.0}})
      .part("sw", "switch", {{"closed", false}})
      .part("res", "resistor", {{"resistance", 220.0}})
      .part("led", "led", {{"color", std::string("red")}})
      .wire("bat.1", "sw.0")
      .wire("sw.1", "res.0")
      .wire("res.1", "led.0")
      .wire("led.1", "bat.0");
}

// Only one end of the current source is wired, so its 0.01 A has no way back and the whole circuit
// can't be solved, although the loop of battery and resistor is complete. The answer has to name
// the source and not the matrix error.
Made looseCurrentSource() {
  return Made()
      .part("bat", "battery", {{"voltage", 5.0}})
      .part("src", "currentsource", {{"current", 0.01}})
      .part("res", "resistor", {{"resistance", 220.0}})
      .wire("bat.1", "res.0")
      .wire("res.1", "bat.0")
      .wire("src.0", "res.0");
}

// The two resistors differ so that the two LEDs carry different currents; an answer about the
// second LED can't pass by quoting the first one's figure.
Made twoRedLeds() {
  return Made()
      .part("bat", "battery", {{"voltage", 5.0}})
      .part("r1", "resistor", {{"resistance", 220.0}})
      .part("l1", "led", {{"color", std::string("red")}})
      .part("r2", "resistor", {{"resistance", 330.0}})
      .part("l2", "led", {{"color", std::string("red")}})
      .wire("bat.1", "r1.0")
      .wire("r1.1", "l1.0")
      .wire("l1.1", "bat.0")
      .wire("bat.1", "r2.0")
      .wire("r2.1", "l2.0")
      .wire("l2.1", "bat.0");
}

// 70 parts: an LED loop whose battery and resistor come after the 60 the summary lists.
Made crowded() {
  Made made;
  // 59 switches and the LED make 60, so the LED is the last part listed. The 8 switches, the
  // battery and the resistor after it bring the total to 70.
  for (int i = 0; i < 59; ++i) made.part("s" + std::to_string(i), "switch");
  made.part("led", "led", {{"color", std::string("red")}});
  for (int i = 0; i < 8; ++i) made.part("t" + std::to_string(i), "switch");
  made.part("bat", "battery", {{"voltage", 5.0}}).part("res", "resistor", {{"resistance", 220.0}});
  // The loop passes through two parts beyond the list, so the listed parts alone can't explain the
  // LED's current, and the answer has to say that only the first 60 are known.
  return made.wire("bat.1", "res.0").wire("res.1", "led.0").wire("led.1", "bat.0");
}

// Holds the summary text, not the circuit, because the assistant's functions take text. The other
// tests also build one with an empty conversation, just to hand their phrases to check().
struct Case {
  std::string what;  // the found case
  std::string summary;
  std::vector<std::string> conversation;  // user questions, oldest first; the answers between are the service's
  std::vector<std::string> mustContain;
  std::vector<std::string> mustNotContain;
};

// Plays the conversation turn by turn and returns the last answer only, so earlier answers are not
// checked themselves. They still matter: "and the voltage?" names no part and can be understood
// only from the turns before it.
std::string chat(const Case& c) {
  const CircuitStudy study = studyCircuit(c.summary);
  std::vector<ChatMessage> messages;
  std::string answer;
  for (const auto& question : c.conversation) {
    // The question must be the last message when answerChat runs, and the answer is added
    // afterwards so that the next question sees both.
    messages.push_back({"user", question});
    answer = answerChat(messages, study);
    messages.push_back({"assistant", answer});
  }
  return answer;
}

// Looks for fragments, not whole answers, and keeps going after a miss, so one run lists
// everything that is wrong with an answer.
void check(const Case& c, const std::string& answer) {
  for (const auto& part : c.mustContain) {
    EXPECT_NE(answer.find(part), std::string::npos) << c.what << "\n  answer: " << answer << "\n  missing: " << part;
  }
  for (const auto& part : c.mustNotContain) {
    EXPECT_EQ(answer.find(part), std::string::npos) << c.what << "\n  answer: " << answer << "\n  must not say: " << part;
  }
}

TEST(AssistantStudyChat, AnswersAgreeWithTheSolverAndPutSafetyFirst) {
  const Made esp = espLedNoResistor(), nine = batteryResistorLed(9, 220), five = batteryResistorLed(5, 220),
             two = twoLedsOneResistor(), bare = bareLed(5), shorted = shortedBattery(), open = openSwitch(),
             reds = twoRedLeds(), crowd = crowded(), reversed = batteryResistorLed(5, 220, true), loose = looseCurrentSource();
  const Circuit blink = test::exampleCircuit("blink.json"), divider = test::exampleCircuit("voltage-divider.json");
  const std::string blinkSummary = buildCircuitSummary(blink);
  const std::string espHigh = formatAmps(amps(esp, "led", "esp.D13"));
  const std::string nineAmps = formatAmps(amps(nine, "led"));
  const std::string fiveAmps = formatAmps(amps(five, "led")), fiveResistorVolts = formatVolts(220 * amps(five, "res"));
  const std::string fivePower = [&] {
    const double a = amps(five, "res");
    char text[32];
    std::snprintf(text, sizeof text, "%.3g mW", 220 * a * a * 1e3);
    return std::string(text);
  }();
  const std::string bareAmps = formatAmps(amps(bare, "led"));
  const std::string sharedVolts = formatVolts(*solveCircuit(two.circuit()).nodeVoltages[2]);
  const std::string greenVf = formatVolts(*ledForwardVolts("green"));
  // The blink example's LED with D13 HIGH, as the window shows it while the sketch has the pin HIGH.
  std::string blinkHigh;
  {
    const auto& parts = *blink.components;
    const auto board = std::find_if(parts.begin(), parts.end(), [](const auto& c) { return c->type == "esp32"; });
    const auto led = std::find_if(parts.begin(), parts.end(), [](const auto& c) { return c->type == "led"; });
    ASSERT_TRUE(board != parts.end() && led != parts.end());
    const auto idOf = [&](std::string_view label) {
      for (const auto& t : (*board)->terminals) {
        if (t.label && *t.label == label) return t.id;
      }
      return std::string();
    };
    SolveOptions options;
    options.pinDrives.push_back({idOf("D13"), idOf("GND"), 3.3});
    blinkHigh = formatAmps(std::fabs(solveCircuit(blink, options).branchCurrent((*led)->id).value_or(0)));
  }
  const std::string voltmeterReading = [&] {
    for (const auto& c : *divider.components) {
      if (c->type == "voltmeter") return *meterReading(*c, solveCircuit(divider).branchCurrent(c->id).value_or(0));
    }
    return std::string("no voltmeter");
  }();

  // An example with the wires to one part's VCC taken out.
  const auto withoutVcc = [](const std::string& example, const std::string& type) {
    Circuit c = test::exampleCircuit(example);
    std::string vcc;
    for (const auto& part : *c.components) {
      if (part->type != type) continue;
      for (const auto& t : part->terminals) {
        if (t.label && *t.label == "VCC") vcc = t.id;
      }
    }
    auto wires = std::make_shared<WireList>();
    for (const auto& w : *c.wires) {
      if (w->fromTerminal != vcc && w->toTerminal != vcc) wires->push_back(w);
    }
    c.wires = wires;
    return buildCircuitSummary(c);
  };
  const std::string unpoweredOled = withoutVcc("oled-hello.json", "oled96");
  const std::string unpoweredSensor = withoutVcc("ultrasonic.json", "ultrasonic");

  const std::vector<Case> cases = {
      // 1. An LED straight on a pin: the danger comes before anything else.
      {"pin LED without resistor", summaryOf(esp), {"why is my LED not on?"},
       {"Safety first", espHigh, "40 mA", "120 \u03A9"}, {"Nice"}},
      // 2. Pins solved both ways, never "can't solve".
      {"blink current", blinkSummary, {"What is the current through the LED?"},
       {"When D13 is HIGH, " + blinkHigh + " flows through the LED", "when it is LOW the LED is dark"}, {"Singular", "can't solve", "0 \u00B5A flows through the LED"}},
      {"blink why dark", blinkSummary, {"why is my LED not on?"}, {"When D13 is HIGH", blinkHigh}, {"Singular", "The LED is dark (0"}},
      // 3. Advice computed for the supply, and the 220 Ω on 9 V called out.
      {"9 V advice", summaryOf(nine), {"Which resistor does my LED need?"},
       {"Safety first", nineAmps, "390 \u03A9", "9 V", "220 \u03A9 resistor now"}, {"e.g. 220", "It needs a resistor in series"}},
      {"9 V fix follow-up", summaryOf(nine), {"is my LED too bright?", "how do I fix it?"}, {"390 \u03A9", nineAmps}, {"Nothing needs fixing"}},
      // 4. Whole words: an OLED is not an LED.
      {"OLED is not LED", summaryOf(five), {"why does my OLED show nothing?"}, {"OLED"}, {"I don't see an LED"}},
      // 5. The real cause: the red LED holds the node below the green one's forward voltage.
      {"shared resistor", summaryOf(two), {"why is the green LED not on?"},
       {"red LED", sharedVolts, greenVf, "own resistor"}, {"Something in that loop is missing"}},
      {"floating part named", summaryOf(loose), {"what is the current through the resistor?"}, {"current source"}, {"Singular matrix"}},
      {"open switch", summaryOf(open), {"why isn't my LED on"}, {"switch is open"}, {"Something in that loop is missing"}},
      {"a resistor hanging by one lead", summaryOf(danglingResistor()), {"why is my LED so bright?"},
       {"Safety first", formatAmps(amps(danglingResistor(), "led")), "220 \u03A9 resistor has a lead that isn't wired"}, {}},
      {"reversed", summaryOf(reversed), {"Why doesn't the LED light up?"}, {"backwards"}, {}},
      // 8. Questions learners ask.
      {"is this safe: 320 mA", summaryOf(bare), {"is this safe?"}, {"Safety first", bareAmps, "25 mA"}, {"Yes"}},
      {"is it ok: shorted battery", summaryOf(shorted), {"is it ok?"}, {"short-circuited"}, {"Yes"}},
      {"is it safe: fine circuit", summaryOf(five), {"Is it safe?"}, {"Yes", fiveAmps}, {"Safety first"}},
      {"power", summaryOf(five), {"what is the power in the resistor?"}, {fivePower, fiveResistorVolts}, {"didn't understand"}},
      {"voltmeter", buildCircuitSummary(divider), {"what does the voltmeter read?"}, {"reads " + voltmeterReading}, {"didn't understand"}},
      {"what is a diode", summaryOf(five), {"what is a diode?"}, {"one way"}, {"didn't understand"}},
      {"not in Voltwick", summaryOf(five), {"what does the capacitor do?"}, {"doesn't have a capacitor"}, {"didn't understand"}},
      {"thanks", summaryOf(five), {"why is my LED not on?", "thanks!"}, {"welcome"}, {"didn't understand"}},
      {"follow-up part", summaryOf(five), {"what is the current through the LED?", "and through the resistor?"},
       {formatAmps(amps(five, "res")) + " flows through the 220 \u03A9 resistor"}, {"didn't understand"}},
      {"follow-up quantity", summaryOf(five), {"what is the current through the resistor?", "and the voltage?"}, {fiveResistorVolts + " is across the 220 \u03A9 resistor"}, {"didn't understand", "LED"}},
      // Everyday questions in other languages are read through their lexicon and answered in English.
      {"another language", summaryOf(five), {"Warum leuchtet meine LED nicht?"}, {fiveAmps}, {"didn't understand", "English"}},
      {"another language, Spanish", summaryOf(five), {"\u00BFPor qu\u00E9 no funciona mi LED?"}, {fiveAmps}, {"English"}},
      {"another script", summaryOf(five), {"\u041F\u043E\u0447\u0435\u043C\u0443 \u043D\u0435 \u0433\u043E\u0440\u0438\u0442 LED?"}, {"English"}, {}},
      // Safety comes first in every answer while a part is in danger.
      {"safety before a general answer", summaryOf(esp), {"what is a diode?"}, {"Safety first", "one way"}, {}},
      // 9. Names as the learner sees them, never ids.
      {"second LED", summaryOf(reds), {"what is the current through the second LED?"},
       {formatAmps(amps(reds, "l2")) + " flows through the second LED"}, {"l2", "l1"}},
      {"beyond the list", summaryOf(crowd), {"what is the current through the LED?"}, {"first 60"}, {}},
      {"a kind beyond the list", summaryOf(crowd), {"what is the current through the battery?"}, {"first 60", "70"}, {"0 \u00B5A", "I don't see"}},
      {"a kind not in the circuit", summaryOf(five), {"why is the motor not spinning?"}, {"I don't see a DC motor"}, {}},
      {"greeting", summaryOf(five), {"hello!"}, {"Hi!"}, {"didn't understand"}},
      {"thanks with ok", summaryOf(five), {"ok thanks"}, {"welcome"}, {"nothing in it is over its limits"}},
      // A pin the circuit sets (a button to +) is read by the sketch, never driven against it.
      {"button pin is read", buildCircuitSummary(test::exampleCircuit("button.json")), {"is it safe?"}, {"Yes"}, {"Safety first", "D2"}},
      {"RGB LED on pins", buildCircuitSummary(rgbOnPins()), {"why is my rgb led not lighting?"}, {"R is on D9"}, {"No current flows"}},
      {"are both lit", summaryOf(two), {"are both LEDs on?"}, {"13.91 mA", "green LED is dark", "1.94 V"}, {"An LED (light-emitting diode)"}},
      // Another value for the resistor, solved: in range it changes the current, out of range the simulator opens it.
      {"another resistor value", buildCircuitSummary(test::exampleCircuit("led-with-resistor.json")), {"what if I use 330Ω instead?"},
       {"330 Ω", "gets dimmer", "instead of 13.91 mA"}, {"outside"}},
      {"a resistor value out of range", buildCircuitSummary(test::exampleCircuit("led-with-resistor.json")), {"can I use a 100 ohm resistor?"},
       {"100 Ω", "goes dark", "outside the 110 Ω–400 Ω", "open"}, {"gets brighter"}},
      // A learner calls the RGB LED "the LED" where the circuit has no plain one.
      {"RGB LED called the LED", buildCircuitSummary(test::exampleCircuit("rgb-led.json")), {"what colour is the LED?"}, {"RGB"}, {"no LED", "There is no"}},
      {"OLED on SCL and SDA", buildCircuitSummary(test::exampleCircuit("oled-hello.json")), {"why does my OLED show nothing?"}, {"display.display()"}, {"no current can flow"}},
      {"OLED without power", unpoweredOled, {"why does my OLED show nothing?"}, {"has no power", "VCC to the board's 3V3"}, {"so it shows what the sketch draws"}},
      {"distance sensor without power", unpoweredSensor, {"how far away is the object?"}, {"has no power", "VCC to the board's 5V"}, {"sees the object"}},
      {"distance sensor with power", buildCircuitSummary(test::exampleCircuit("ultrasonic.json")), {"how far away is the object?"}, {"sees the object 20 cm away"}, {"no power"}},
  };
  for (const auto& c : cases) check(c, chat(c));
  // Safety first means first.
  EXPECT_EQ(chat(cases[0]).rfind("Safety first", 0), 0u);
}

TEST(AssistantStudyChat, SaysWhatEveryKindOfPartDoes) {
  const Made five = batteryResistorLed(5, 220);
  const CircuitStudy study = studyCircuit(summaryOf(five));
  // Walks the whole list of part types, so a newly added type is covered here without any change
  // to the test.
  for (const auto type : COMPONENT_TYPES) {
    const std::string label(componentLabelOrType(type));
    const std::string answer = answerChat({{"user", "What does a " + label + " do?"}}, study);
    EXPECT_EQ(answer.find("didn't understand"), std::string::npos) << label << ": " << answer;
    // Its own kind, in the learner's words, and whether the circuit has one.
    const bool here = type == "battery" || type == "resistor" || type == "led";
    // Compares two yes-or-no values, so it checks both directions: the three kinds in this circuit
    // must not be called missing, and every other kind must be.
    EXPECT_EQ(answer.find("There is no") == std::string::npos, here) << label << ": " << answer;
  }
}

TEST(AssistantStudyDiagnose, DangersAndCausesComeFirstAndNothingWrongIsCalledFine) {
  const Made nine = batteryResistorLed(9, 220), reversed = batteryResistorLed(5, 220, true), esp = espLedNoResistor(),
             broken = batteryResistorLed(5, 50), five = batteryResistorLed(5, 220);
  struct DiagnoseCase {
    std::string what;
    std::string summary;
    std::vector<FindingBrief> findings;
    std::vector<std::string> mustContain;
    std::vector<std::string> mustNotContain;
    std::vector<std::string> inOrder;
  };
  const std::string singular = "Singular matrix \u2014 check for floating nodes or short circuits.";
  // 50 Ω is below the 110 Ω minimum, so the resistor counts as open and the solve fails because of
  // it. The row passes the solver's error first and still expects the resistor to be named before
  // it.
  const std::string brokenMessage = "resistor is out of its valid resistance range at 50 \u03A9 (valid range: 110 \u03A9\u2013400 \u03A9) and is being treated as an open circuit.";
  // The 9 V and reversed rows pass no findings at all, so their problems must be discovered from
  // the summary. An empty list of findings alone is not a reason to say that no problems were
  // found.
  const std::vector<DiagnoseCase> cases = {
      {"9 V + 220 Ω", summaryOf(nine), {}, {formatAmps(amps(nine, "led")), "25 mA", "390 \u03A9"}, {"No problems found", "220 \u03A9 works"}, {}},
      {"reversed LED", summaryOf(reversed), {}, {"backwards"}, {"No problems found"}, {}},
      {"pin LED", summaryOf(esp),
       {{"warning", "LED has no current-limiting resistor directly in series with it -- this usually draws excessive current."},
        {"warning", "esp32 has an unconnected terminal (D0, D1 not wired)."}},
       {formatAmps(amps(esp, "led", "esp.D13")), "120 \u03A9", "40 mA"}, {"No problems found"}, {}},
      {"cause before consequence", summaryOf(broken), {{"error", singular}, {"warning", brokenMessage}},
       {"50 \u03A9"}, {}, {"50 \u03A9", "solve"}},
      {"clean circuit", summaryOf(five), {}, {"No problems found", formatAmps(amps(five, "led"))}, {"Safety"}, {}},
  };
  for (const auto& c : cases) {
    const std::string text = explainFindings(c.findings, studyCircuit(c.summary));
    check(Case{c.what, c.summary, {}, c.mustContain, c.mustNotContain}, text);
    size_t at = 0;
    for (const auto& part : c.inOrder) {
      const size_t found = text.find(part, at);
      EXPECT_NE(found, std::string::npos) << c.what << ": \"" << part << "\" out of order in\n" << text;
      // Moves past the phrase just found, so the next one must start after its end. After a miss
      // the position stays where it was, and the remaining phrases are still checked.
      if (found != std::string::npos) at = found + part.size();
    }
  }
}

TEST(AssistantStudyNarrate, SaysWhatIsHappeningRatherThanEachToggle) {
  const Circuit circuit = test::exampleCircuit("blink.json");
  const std::string blink = buildCircuitSummary(circuit);
  std::string ledId;
  for (const auto& c : *circuit.components) {
    if (c->type == "led") ledId = c->id;
  }
  std::vector<std::string> toggles;
  for (int i = 0; i < 8; ++i) toggles.push_back("LED (" + ledId + ") turned " + (i % 2 ? "off." : "on."));
  const std::string blinking = narrateEvents(toggles, blink);
  EXPECT_NE(blinking.find("The LED is blinking."), std::string::npos) << blinking;
  EXPECT_EQ(blinking.find("about"), std::string::npos) << blinking;
  EXPECT_EQ(blinking.find("turned on"), std::string::npos) << blinking;
  EXPECT_EQ(blinking.find(ledId), std::string::npos) << blinking;

  // A problem that stays is still told.
  const std::string stillBroken = narrateEvents({"Resolved: battery is short-circuited."}, summaryOf(batteryResistorLed(5, 50)));
  EXPECT_NE(stillBroken.find("50 \u03A9 resistor is still out of range"), std::string::npos) << stillBroken;
}

// What the service answers over its endpoints, checked against the solve: the blink rate from the
// toggle times, a part in danger told first and once, LEDs sharing a resistor told as they are.
TEST(AssistantStudyEndpoints, NarrationDiagnosisAndReviewAgreeWithTheSolve) {
  const Circuit blinkCircuit = test::exampleCircuit("blink.json");
  const std::string blink = buildCircuitSummary(blinkCircuit);
  std::string blinkLed;
  for (const auto& c : *blinkCircuit.components) {
    if (c->type == "led") blinkLed = c->id;
  }
  const Made esp = espLedNoResistor(), two = twoLedsOneResistor();
  const std::string espAmps = formatAmps(amps(esp, "led", "esp.D13"));
  const auto toggles = [](const std::string& id, size_t count) {
    std::vector<std::string> events;
    for (size_t i = 0; i < count; ++i) events.push_back("LED (" + id + ") turned " + (i % 2 ? "off." : "on."));
    return events;
  };
  const auto narrate = [](const std::vector<std::string>& events, const std::string& summary, const std::vector<double>& times) {
    Json body{{"events", events}, {"circuitSummary", summary}};
    if (!times.empty()) body["eventTimesMs"] = times;
    return body;
  };
  const std::string noResistor = "LED has no current-limiting resistor directly in series with it -- this usually draws excessive current.";
  const auto diagnose = [&](const std::string& summary, size_t ledFindings) {
    Json findings = Json::array();
    for (size_t k = 0; k < ledFindings; ++k) findings.push_back(Json{{"severity", "warning"}, {"message", noResistor}});
    return Json{{"circuitSummary", summary}, {"findings", findings}};
  };
  const std::string blinkSketch =
      "void setup() {\n  pinMode(D13, OUTPUT);\n}\n\nvoid loop() {\n  digitalWrite(D13, HIGH);\n  delay(1000);\n"
      "  digitalWrite(D13, LOW);\n  delay(1000);\n}\n";
  struct EndpointCase {
    std::string what;
    ServiceEndpoint endpoint;
    Json body;
    std::vector<std::string> mustContain;
    std::vector<std::string> mustNotContain;
    std::vector<std::string> inOrder;      // each after the one before
    std::vector<std::string> onlyOnce;
  };
  const std::vector<EndpointCase> cases = {
      {"a batch cut mid-cycle: its edges are no period", ServiceEndpoint::Narrate, narrate(toggles(blinkLed, 3), blink, {1000, 2000, 3000}),
       {"The LED is blinking: on about 1 s, off about 1 s."}, {"every"}, {}, {}},
      {"a whole batch of 1 s on, 1 s off", ServiceEndpoint::Narrate, narrate(toggles(blinkLed, 4), blink, {4100, 5100, 6100, 7100}),
       {"on about 1 s, off about 1 s"}, {"every 2", "every 3"}, {}, {}},
      {"tick jitter", ServiceEndpoint::Narrate, narrate(toggles(blinkLed, 5), blink, {0, 1000, 2100, 3000, 4100}),
       {"on about 1 s, off about 1 s"}, {}, {}, {}},
      {"uneven blink", ServiceEndpoint::Narrate, narrate(toggles(blinkLed, 4), blink, {0, 200, 1200, 1400}),
       {"on about 0.2 s, off about 1 s"}, {}, {}, {}},
      {"no times: blinking without a rate", ServiceEndpoint::Narrate, narrate(toggles(blinkLed, 4), blink, {}),
       {"The LED is blinking."}, {"every", "once a second"}, {}, {}},
      {"a pin LED with no resistor: danger before blinking", ServiceEndpoint::Narrate,
       narrate(toggles("led", 4), summaryOf(esp), {0, 1000, 2000, 3000}), {"Safety first"}, {}, {"Safety first", espAmps, "40 mA", "blinking"}, {}},
      {"two LEDs on one resistor", ServiceEndpoint::Diagnose, diagnose(summaryOf(two), 2),
       {"share one resistor", "220 \u03A9 resistor", "the red LED carries " + formatAmps(amps(two, "red")), "the green LED is dark", "its own resistor",
        "1.94 V"},
       {"nothing limits its current", "An LED has"}, {}, {"share one resistor"}},
      {"a pin LED with no resistor, told once", ServiceEndpoint::Diagnose, diagnose(summaryOf(esp), 1),
       {"the D13 pin", "40 mA", "120 \u03A9"}, {}, {"Safety first", espAmps, "40 mA", "Fix"}, {espAmps, "Safety first", "120 \u03A9"}},
      {"a sketch that drives a pin in danger", ServiceEndpoint::ReviewCode, Json{{"code", blinkSketch}, {"circuitSummary", summaryOf(esp)}},
       {"40 mA", "120 \u03A9"}, {"Nice work"}, {"Safety first: When the sketch drives D13 HIGH, " + espAmps, "The sketch compiles"}, {}},
      {"a pin driven by a variable that toggles", ServiceEndpoint::ReviewCode,
       Json{{"code", "bool on = false;\nvoid setup() { pinMode(D13, OUTPUT); }\nvoid loop() {\n  on = !on;\n  digitalWrite(D13, on);\n  delay(500);\n}\n"},
            {"circuitSummary", summaryOf(esp)}},
       {"Safety first: When the sketch drives D13 HIGH", "120 \u03A9"}, {"Nice work"}, {}, {}},
      {"a pin only ever driven LOW", ServiceEndpoint::ReviewCode,
       Json{{"code", "void setup() { pinMode(D13, OUTPUT); digitalWrite(D13, LOW); }\nvoid loop() { delay(500); }\n"},
            {"circuitSummary", summaryOf(esp)}},
       {}, {"Safety first"}, {}, {}},
      {"the same sketch on a safe board", ServiceEndpoint::ReviewCode, Json{{"code", blinkSketch}, {"circuitSummary", blink}},
       {"Nice work!"}, {"Safety first"}, {}, {}},
  };
  for (const auto& c : cases) {
    const RuleAnswer answer = answerServiceRequest(c.endpoint, dumpJson(c.body));
    ASSERT_TRUE(answer.answered) << c.what << ": " << dumpJson(answer.reply.body);
    const std::string text = answer.reply.body[std::string(replyMember(c.endpoint))].get<std::string>();
    check(Case{c.what, "", {}, c.mustContain, c.mustNotContain}, text);
    size_t at = 0;
    for (const auto& part : c.inOrder) {
      const size_t found = text.find(part, at);
      EXPECT_NE(found, std::string::npos) << c.what << ": \"" << part << "\" out of order in\n" << text;
      if (found != std::string::npos) at = found + part.size();
    }
    for (const auto& part : c.onlyOnce) {
      const size_t first = text.find(part);
      EXPECT_TRUE(first != std::string::npos && text.find(part, first + 1) == std::string::npos)
          << c.what << ": \"" << part << "\" not said exactly once in\n" << text;
    }
  }
}

TEST(AssistantStudyEndpoints, BlinkSpellsCountOnlyWholeSpells) {
  EXPECT_FALSE(blinkSpells({{0, true}, {1000, false}}));  // one edge: no whole off spell
  EXPECT_FALSE(blinkSpells({{0, true}, {0, false}, {0, true}}));  // no time passed
  // A spell runs from one edge to the next: off from 0 to 500, on to 1500, off to 2000, on to
  // 3000. Both on spells last 1 s and both off spells 0.5 s. The last edge only ends a spell; the
  // one it begins has no known length.
  const auto spells = blinkSpells({{0, false}, {500, true}, {1500, false}, {2000, true}, {3000, false}});
  ASSERT_TRUE(spells);
  EXPECT_DOUBLE_EQ(spells->onSeconds, 1.0);
  EXPECT_DOUBLE_EQ(spells->offSeconds, 0.5);
  // A very short spell is raised to 0.1 s so that it never reads as zero, and a long one loses its
  // decimals: 12.3 becomes 12.
  EXPECT_EQ(blinkSpellWords({0.04, 12.3}), "on about 0.1 s, off about 12 s");
}

}  // namespace
}  // namespace vw
