// The assistant service's rule-based answers: chat, explanations, narration, reviews and challenge templates.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "assist/assistant_answers.h"
#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "assist/diagnostics.h"
#include "assist/diagnosis_explanation.h"
#include "assist_fixture.h"
#include "assist/assistant_service.h"
#include "assist/challenge.h"
#include "assist/challenge_templates.h"
#include "assist/circuit_summary.h"
#include "assist/sketch_review.h"
#include "assist/battery_loops.h"
#include "assist/service_records.h"
#include "runtime/esp32_runtime.h"
#include "model/catalogue.h"
#include "model/circuit_json.h"

namespace vw {
namespace {

using test::exampleCircuit;

// Puts the question last in a conversation that already holds a greeting and a reply, so the
// answer has to come from the latest user message. No sketches go along; tests that need them use
// askWithSketches further down.
std::string ask(const CircuitStudy& study, const std::string& question) {
  return answerChat({{"user", "hello"}, {"assistant", "Hi!"}, {"user", question}}, study);
}

// Gives the size of the solved current without its sign, so the order of a part's terminals
// doesn't matter. An id the solver has no branch for gives 0, so a mistyped id shows up as an
// expected "0" figure in a failing text match and not as an error here.
double currentOf(const Circuit& circuit, const std::string& id) {
  return std::fabs(solveCircuit(circuit).branchCurrent(id).value_or(0));
}

// Battery "b" (terminal 0 on n0, terminal 1, the +, on n1) with the lines given after it.
std::string batteryCircuit(size_t parts, const std::string& rest) {
  // The count in the heading includes the battery, so callers pass one more than the lines they
  // add. The rest is joined on as it stands: its lines need their own "- " and the line breaks
  // between them.
  return std::to_string(parts) + " component(s):\n- Battery (id b), value: 5 V, terminals on nodes: n0, n1\n" + rest;
}

TEST(AssistantChat, AnswersWithTheSolvedNumbers) {
  // The expected figures are solved and formatted here with the library's own functions, so the
  // test checks that an answer quotes the solver's numbers in the same form, whatever they are.
  const Circuit ledCircuit = exampleCircuit("led-with-resistor.json");
  const Circuit divider = exampleCircuit("voltage-divider.json");
  const CircuitStudy led = studyCircuit(buildCircuitSummary(ledCircuit));
  const CircuitStudy div = studyCircuit(buildCircuitSummary(divider));
  const std::string ledAmps = formatAmps(currentOf(ledCircuit, "led-1"));
  // Ohm's law gives the expected voltages. The factors 220 and 2000 are the resistances of these
  // parts in the example files, so a change to either file needs the same change here.
  const std::string resistorVolts = formatVolts(220 * currentOf(ledCircuit, "resistor-1"));
  const std::string bottomVolts = formatVolts(2000 * currentOf(divider, "r-bottom"));

  // The 50 Ω resistor lies below the 110 to 400 Ω range that the answers name, which is what the
  // "dark LED" and "broken resistor" questions have to find.
  const CircuitStudy broken = studyCircuit(batteryCircuit(3,
      "- Resistor (id r), value: 50 \u03A9, terminals on nodes: n1, n2\n- LED (id l), value: red, terminals on nodes: n2, n0"));
  // The same loop with the LED's two nodes swapped: its first terminal is now on n0, the battery's
  // minus side, so it blocks.
  const CircuitStudy reversed = studyCircuit(batteryCircuit(3,
      "- Resistor (id r), value: 220 \u03A9, terminals on nodes: n1, n2\n- LED (id l), value: red, terminals on nodes: n0, n2"));
  // The open switch sits between n1 and n3, cutting the only path from the battery's + to the
  // resistor and LED.
  const CircuitStudy open = studyCircuit(batteryCircuit(4,
      "- Switch (id s), value: open, terminals on nodes: n1, n3\n- Resistor (id r), value: 220 \u03A9, terminals on nodes: n3, n2\n"
      "- LED (id l), value: red, terminals on nodes: n2, n0"));
  const CircuitStudy none = studyCircuit("The circuit canvas is empty -- no components placed yet.");
  // There is no battery here: D13 on n13 feeds the resistor, the LED follows on n30 and the loop
  // ends at GND on n27. The current therefore depends on how the pin is driven, and the answer has
  // to cover both levels.
  const CircuitStudy blink = studyCircuit(
      "3 component(s):\n- ESP32 (Arduino-compatible) (id board), terminals on nodes: D0=n0, D1=n1, D2=n2, "
      "D3=n3, D4=n4, D5=n5, D6=n6, D7=n7, D8=n8, D9=n9, D10=n10, D11=n11, D12=n12, D13=n13, SCL=n14, SDA=n15, A0=n16, "
      "A1=n17, A2=n18, A3=n19, A4=n20, A5=n21, A6=n22, A7=n23, VIN=n24, 5V=n25, 3V3=n26, GND=n27, RST=n28, AREF=n29"
      "\n- Resistor (id r), value: 220 \u03A9, terminals on nodes: n13, n30\n- LED (id l), value: red, terminals on nodes: "
      "n30, n27");

  // The pointers refer to the local studies above, which outlive the table. All the strings in
  // mustContain have to appear in the answer, in any order.
  struct Case {
    const CircuitStudy* study;
    std::string question;
    std::vector<std::string> mustContain;
  };
  // Wording, capitals and apostrophes vary on purpose, and the same question is put to different
  // circuits. The nonsense question must get a fallback that also offers a question that works.
  const std::vector<Case> cases = {
      {&led, "Why is my LED not lighting?", {"on", ledAmps}},
      {&led, "What is the current through the LED?", {ledAmps}},
      {&led, "what's the voltage across the resistor", {resistorVolts}},
      {&led, "Which resistor does my LED need?", {"220 \u03A9", "5 V"}},
      {&led, "What does my circuit do?", {ledAmps}},
      {&led, "How do I wire an OLED?", {"SCL", "SDA"}},
      {&led, "how do I wire an ultrasonic sensor", {"TRIG", "ECHO"}},
      {&led, "How do I use an RGB LED?", {"analogWrite"}},
      {&led, "how do I use analogWrite?", {"0", "255"}},
      {&led, "frobnicate the wibble", {"didn't understand", "Which resistor"}},
      {&div, "What is the voltage across r-bottom?", {bottomVolts}},
      {&div, "What resistor should my LED use?", {"390 \u03A9", "9 V"}},
      {&div, "what resistor for a blue LED", {"blue", "9 V"}},
      {&broken, "Why is my LED dark?", {"resistor", "110"}},
      {&broken, "why did my resistor break?", {"50 \u03A9", "110 \u03A9", "400 \u03A9"}},
      {&reversed, "Why doesn't the LED light up?", {"backwards"}},
      {&open, "why isn't my LED on", {"switch", "open"}},
      {&none, "Why is nothing working?", {"empty"}},
      // A pin is solved driven both ways, as the sketch may drive it.
      {&blink, "What is the current through the LED?", {"When D13 is HIGH", "when it is LOW the LED is dark"}},
  };
  for (const auto& c : cases) {
    const std::string answer = ask(*c.study, c.question);
    for (const auto& part : c.mustContain) {
      // A missing part is reported with the question and the whole answer, and the loop goes on,
      // so one run shows all the mismatches.
      EXPECT_NE(answer.find(part), std::string::npos) << c.question << "\n  answer: " << answer << "\n  missing: " << part;
    }
  }
}

TEST(AssistantChat, ChoosesCommonLedResistorsInsideTheSeriesRange) {
  // An empty ohms means that no resistor should be offered for that supply and colour.
  struct Case {
    double volts;
    std::string color;
    std::optional<double> ohms;
  };
  // The 12 V row shows the upper end of the range. Even an LED that dropped 3 V would need (12 -
  // 3) / 0.015 = 600 Ω for 15 mA, yet the choice stays at 390 Ω, below the 400 Ω limit. The two 3
  // V class rows for blue have too little voltage left for a choice.
  for (const auto& c : std::vector<Case>{{5, "red", 220}, {9, "red", 390}, {3.3, "red", 120}, {5, "blue", 120},
                                         {3.3, "blue", std::nullopt}, {3, "blue", std::nullopt}, {12, "green", 390}}) {
    const auto choice = chooseLedResistor(c.volts, c.color);
    // This has to stop the test on a mismatch: the lines below dereference both optionals, and the
    // continue covers just the rows where both are empty.
    ASSERT_EQ(choice.has_value(), c.ohms.has_value()) << c.volts << " " << c.color;
    if (!choice) continue;
    EXPECT_EQ(choice->ohms, *c.ohms) << c.volts << " " << c.color;
    EXPECT_GE(choice->ohms, 110);
    EXPECT_LE(choice->ohms, 400);
    EXPECT_GT(choice->amps, 0.001);  // solved, and lit
  }
}

TEST(AssistantDiagnose, ExplainsMostSeriousFirstAndDescribesACleanCircuit) {
  // The findings go in with the least serious first, the reverse of the order expected back, so
  // text that merely kept the input order would fail.
  const CircuitStudy study = studyCircuit(buildCircuitSummary(exampleCircuit("led-with-resistor.json")));
  const std::string text = explainFindings(
      {{"info", "This circuit has no power source (battery, solar cell, current source, or ESP32) yet, so nothing will be driven."},
       {"warning", "resistor has an unconnected terminal (one lead not wired)."},
       {"error", "battery is short-circuited -- its two terminals are wired directly together."}},
      study);
  // The searched strings carry their list numbers, so finding "1.", "2." and "3." with the right
  // finding proves the order; the positions themselves needn't be compared.
  const size_t shortAt = text.find("1. Safety first: The battery"), looseAt = text.find("2. The resistor has a loose end"),
               powerAt = text.find("3. Nothing powers");
  EXPECT_NE(shortAt, std::string::npos) << text;
  EXPECT_NE(looseAt, std::string::npos) << text;
  EXPECT_NE(powerAt, std::string::npos) << text;
  EXPECT_NE(text.find("Fix:"), std::string::npos);

  // With no findings the text falls back to describing the circuit, which is recognised by the
  // LED's solved current.
  const std::string clean = explainFindings({}, study);
  EXPECT_NE(clean.find(formatAmps(currentOf(exampleCircuit("led-with-resistor.json"), "led-1"))), std::string::npos) << clean;
}

// The Diagnostics dialog folds a battery's short into the solver's finding; told alone, or beside the short's
// own finding, each item says what it is about without leaning on another.
TEST(AssistantDiagnose, AShortThatStopsTheSolveIsToldOnItsOwn) {
  Circuit circuit = exampleCircuit("led-with-resistor.json");
  const Component& battery = *circuit.components->front();
  ASSERT_EQ(battery.type, "battery");
  auto wires = std::make_shared<WireList>(*circuit.wires);
  wires->push_back(std::make_shared<const Wire>(Wire{"short", battery.terminals[0].id, battery.terminals[1].id, {}}));
  circuit.wires = wires;
  const SolveResult solve = solveCircuit(circuit);
  ASSERT_FALSE(solve.converged);
  const auto all = computeDiagnostics(buildGraph(circuit), &solve);
  const auto shown = findingsToShow(all);
  ASSERT_EQ(shown.size(), 1u);  // the solver's finding, naming the short
  const CircuitStudy study = studyCircuit(buildCircuitSummary(circuit));
  for (const auto* findings : {&shown, &all}) {
    const std::string text = explainDiagnosis(briefFindings(*findings), study);
    for (size_t item = text.find("\n"); item != std::string::npos; item = text.find("\n", item + 1)) {
      const size_t dot = text.find(". ", item);
      ASSERT_NE(dot, std::string::npos) << text;
      EXPECT_FALSE(text.compare(dot + 2, 15, "Because of that") == 0) << text;
    }
    EXPECT_NE(text.find("Safety first: "), std::string::npos) << text;
    EXPECT_NE(text.find("Fix: remove "), std::string::npos) << text;
    EXPECT_NE(text.find("can't solve the circuit"), std::string::npos) << text;
  }
}

TEST(AssistantNarrate, TellsTheEventsInOrderInOneOrTwoSentences) {
  struct Case {
    std::vector<std::string> events;
    std::string narration;
  };
  // Narrations are compared whole, so joining words and punctuation count. Ids in brackets are
  // dropped; without a summary to place them, two parts of one kind become "An LED" and "another
  // LED". A "Resolved:" event becomes "Fixed:", and an empty list still gives a sentence.
  const std::vector<Case> cases = {
      {{"LED (led-1) turned on."}, "The LED turned on."},
      {{"LED (led-1) turned on.", "New warning: LED has no current-limiting resistor."},
       "The LED turned on. A new warning: LED has no current-limiting resistor."},
      {{"Resolved: LED has no current-limiting resistor.", "LED (led-1) turned off."},
       "Fixed: LED has no current-limiting resistor. The LED turned off."},
      {{"LED (a) turned off.", "DC Motor (m) turned on."}, "The LED turned off and the DC motor turned on."},
      {{"Resolved: battery is short-circuited.", "Circuit is solving again."},
       "Fixed: battery is short-circuited; the circuit is solving again."},
      {{"LED (a) turned on.", "LED (b) turned on.", "Buzzer (z) turned on."},
       "An LED turned on, another LED turned on and the buzzer turned on."},
      {{}, "Nothing has changed yet."},
  };
  for (const auto& c : cases) EXPECT_EQ(narrateEvents(c.events), c.narration);
  // With the summary, parts of one kind are named by their place in the circuit.
  const std::string summary = "3 component(s):\n- LED (id 9f0c), value: red, terminals on nodes: n0, n1\n"
                              "- LED (id 1ab2), value: red, terminals on nodes: n1, n2\n"
                              "- Battery (id 77), value: 3 V, terminals on nodes: n2, n0";
  // The ordinals follow the summary's lines, not the order of events: 1ab2 is listed second, so it
  // is "the second LED" although its event comes first. The id 5e5e isn't in the summary, so it
  // has no place and is told as "an LED".
  EXPECT_EQ(narrateEvents({"LED (1ab2) turned on.", "LED (9f0c) turned off.", "LED (5e5e) turned on."}, summary),
            "The second LED turned on, the first LED turned off and an LED turned on.");
}

TEST(AssistantNarrate, ABigBatchNamesTheFirstFewAndCountsTheRest) {
  // The heading counts all 2000 parts but only 60 are listed, so most events name an id that the
  // summary can't place.
  std::string summary = "2000 component(s):";
  std::vector<std::string> events;
  for (int i = 0; i < 2000; ++i) {
    if (i < 60) summary += "\n- LED (id l" + std::to_string(i) + "), value: red, terminals on nodes: n0, n1";
    events.push_back("LED (l" + std::to_string(i) + ") turned on.");
  }
  summary += "\n... and 1940 more component(s) not listed.";
  // Three events are named and 2000 - 3 = 1997 are counted. The three named ones are l0 to l2,
  // which are among the listed parts and so get their ordinals.
  EXPECT_EQ(narrateEvents(events, summary),
            "The first LED turned on, the second LED turned on, the third LED turned on and 1997 more part(s) changed too.");
}

TEST(AssistantReview, BracketsLeftOpenOrNestedDeepCostTimeAndMemoryInProportion) {
  // Thousands of calls that never close, each of which would otherwise hold the rest of the sketch.
  const std::string blink = "void setup() { pinMode(D2, OUTPUT); }\nvoid loop() { digitalWrite(D2, HIGH); }\n";
  for (const std::string& line : {std::string("#define A (\n"), std::string("#define F for(f(\n")}) {
    std::string code = blink;
    while (code.size() + line.size() < 250 * 1024) code += line;
    const std::string review = reviewSketch(code, nullptr);
    EXPECT_NE(review.find("The sketch compiles"), std::string::npos) << review.substr(0, 200);
    EXPECT_NE(review.find("ran for 3 s"), std::string::npos) << review.substr(0, 200);
  }
  // Calls nested thousands deep (in a definition the sketch never uses) are read in one pass, and
  // the calls around them still argument by argument.
  std::string nested = "#define DEEP ";
  for (int i = 0; i < 5000; ++i) nested += "f(1, ";
  nested += "2" + std::string(5000, ')') + "\nvoid setup() { pinMode(D2, OUTPUT); }\nvoid loop() {\n  analogWrite(D2, 300);\n  delay(5);\n}\n";
  EXPECT_NE(reviewSketch(nested, nullptr).find("Line 4: analogWrite takes a value from 0 to 255"), std::string::npos);
}

TEST(AssistantReview, ExplainsErrorsAndBeginnerMistakesAtTheirLines) {
  const CircuitStudy board = studyCircuit(
      "1 component(s):\n- ESP32 (Arduino-compatible) (id e), terminals on nodes: D4=n0, D13=n1, GND=n2");
  struct Case {
    std::string code;
    const CircuitStudy* study;
    std::vector<std::string> mustContain;
    std::vector<std::string> mustNotContain;
  };
  const std::vector<Case> cases = {
      {"", nullptr, {"empty", "setup", "loop"}, {}},
      {"void setup() {\n  pinMode(D13, OUTPUT)\n}\nvoid loop() {}\n", nullptr, {"doesn't compile", "Line 3", "semicolon", "The line before is:   pinMode(D13, OUTPUT)\n"}, {}},
      {"void setup() {}\nvoid loop() {\n  digitalWrite(D13, HIGH);\n  delay(10);\n}\n", nullptr,
       {"Line 3", "pinMode(D13, OUTPUT)"}, {"never waits"}},
      {"const int LED = 13;\nvoid setup() { pinMode(LED, OUTPUT); }\nvoid loop() {\n  analogWrite(LED, 300);\n}\n", nullptr,
       {"Line 4: analogWrite takes a value from 0 to 255"}, {"before any pinMode", "never waits"}},
      {"void setup() {\n  pinMode(D13, OUTPUT);\n  for (int i = 0; i < 100; i++) {\n    delay(500);\n  }\n}\nvoid loop() { delay(1); }\n",
       nullptr, {"Line 3", "50 s"}, {}},
      {"void setup() { pinMode(D4, INPUT); }\nvoid loop() {\n  int v = digitalRead(D4);\n  display.println(v);\n  delay(10);\n}\n",
       &board, {"Line 3: D4 is read, but nothing is wired", "Line 4", "no OLED"}, {}},
      {std::string(DEFAULT_SKETCH), nullptr, {"none of the usual"}, {}},
      {"void setup() {\n  pinMode(D2, OUTPUT;\n}\nvoid loop() {}\n", nullptr, {"Line 2", "round bracket"}, {"semicolon"}},
      {"void setup() { Serial.begin(9600); pinMode(D2, OUTPUT); }\nvoid loop() {\n  digitalWrit(D2, HIGH);\n  Serial.println(1);\n  delay(10);\n}\n",
       nullptr, {"Line 3: digitalWrit(...) isn't a function", "spelling"}, {"println", "Line 4", "Line 5"}},
      {"void setup() { pinMode(D2, OUTPUT); }\nvoid loop() {\n  digitalwrite(D2, map(5, 0, 9, 0, 255));\n  tone(D2, 440);\n  delay(10);\n}\n",
       nullptr, {"did you mean digitalWrite?", "tone(...) isn't available"}, {"map(...)"}},
  };
  for (const auto& c : cases) {
    const std::string review = reviewSketch(c.code, c.study);
    for (const auto& part : c.mustContain) EXPECT_NE(review.find(part), std::string::npos) << c.code << "\n" << review;
    for (const auto& part : c.mustNotContain) EXPECT_EQ(review.find(part), std::string::npos) << c.code << "\n" << review;
  }
}

TEST(ChallengeTemplates, EverySolutionPassesItsChecksAndAnEmptyCircuitFails) {
  const CircuitStudy empty = studyCircuit("The circuit canvas is empty -- no components placed yet.");
  const CircuitStudy nineVolts = studyCircuit(buildCircuitSummary(exampleCircuit("voltage-divider.json")));
  const CircuitStudy withParts = studyCircuit(batteryCircuit(3,
      "- Toggle Switch (id s), value: closed, terminals on nodes: n1, n2\n- Thermistor (id t), value: 10 k\u03A9, terminals on nodes: n2, n0"));
  for (const auto name : challengeTemplateNames()) {
    for (const CircuitStudy* study : {&empty, &nineVolts, &withParts}) {
      const FilledChallenge filled = fillChallengeTemplate(name, "my goal", *study);
      EXPECT_EQ(filled.templateName, name);
      EXPECT_FALSE(filled.challenge.checks.empty());
      const auto result = verifyChallenge(filled.challenge, filled.solution);
      EXPECT_TRUE(result.passed) << name << "\n" << dumpJson(toJson(result), 2);
      EXPECT_FALSE(verifyChallenge(filled.challenge, Circuit()).passed) << name;
      // The record survives the trip through JSON that the client makes.
      const auto back = challengeFromJson(*parseJson(dumpJson(toJson(filled.challenge))));
      ASSERT_TRUE(back.ok());
      EXPECT_TRUE(verifyChallenge(*back, filled.solution).passed) << name;
    }
  }
  // The circuit's own switch and sensor are used.
  const auto switched = fillChallengeTemplate("switch-led", "", withParts).challenge.checks;
  const auto set = std::find_if(switched.begin(), switched.end(), [](const auto& c) { return !c.switchSettings.empty(); });
  ASSERT_NE(set, switched.end());
  EXPECT_EQ(set->switchSettings[0].ref.type, "toggle");
  EXPECT_EQ(fillChallengeTemplate("sensor-divider", "", withParts).challenge.checks[0].expectations[0].ref.type, "thermistor");
}

TEST(ChallengeTemplates, TheGoalChoosesTheTemplateAndItsValues) {
  const CircuitStudy empty = studyCircuit("The circuit canvas is empty -- no components placed yet.");
  struct Case {
    std::string goal;
    std::string templateName;
  };
  // Goals that match no special template, including an empty one and "two LEDs in parallel", end
  // at "led-resistor".
  for (const auto& c : std::vector<Case>{{"light an LED only while a button is held", "switch-led"},
                                         {"make 3.3 V out of 5 V with a voltage divider", "voltage-divider"},
                                         {"two LEDs in parallel", "led-resistor"},
                                         {"read a light sensor", "sensor-divider"},
                                         {"make an LED glow", "led-resistor"},
                                         {"", "led-resistor"}}) {
    EXPECT_EQ(generateChallenge(c.goal, empty).templateName, c.templateName) << c.goal;
  }
  const auto divider = generateChallenge("make 3.3 V out of 5 V with a voltage divider", empty);
  // The threshold sits 5 percent under the target voltage: 3.3 * 0.95 = 3.135 V. The tolerance of
  // 1e-9 allows for rounding in the product and nothing more.
  EXPECT_NEAR(divider.challenge.checks[0].expectations[0].thresholdAbs, 3.3 * 0.95, 1e-9);
}

TEST(ChallengeTemplates, TheTaskComesFirstAndTheLearnersWordsAreQuotedAfterIt) {
  const CircuitStudy empty = studyCircuit("The circuit canvas is empty -- no components placed yet.");
  const std::string task = fillChallengeTemplate("led-resistor", "", empty).challenge.goal;
  EXPECT_EQ(task.rfind("Build a circuit with an LED on a 5 V battery", 0), 0u) << task;
  struct Case {
    std::string goal, quoted;
  };
  const std::string euros = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "\u20AC";  // three bytes each
    return s;
  }();
  for (const auto& c : std::vector<Case>{{"Make the LED glow dimmer", "Make the LED glow dimmer"},
                                         {"light it up!. ", "light it up!"},
                                         {" . ", ""},
                                         {euros, euros.substr(0, 198) + "\u2026"}}) {
    const std::string goal = fillChallengeTemplate("led-resistor", c.goal, empty).challenge.goal;
    EXPECT_EQ(goal, c.quoted.empty() ? task : task + " You asked for: \u201C" + c.quoted + "\u201D.") << c.goal;
  }
}

TEST(ModelAnswers, OnlyUsableAnswersArePassedOn) {
  // Surrounding blanks and a code fence around the whole text are removed, not refused.
  EXPECT_EQ(usableModelText("  The LED is on.  "), "The LED is on.");
  EXPECT_EQ(usableModelText("```\nThe LED is on.\n```"), "The LED is on.");
  // Refused are empty or blank text, JSON, HTML, text of 5000 characters and invalid UTF-8: the
  // byte 0xFF can't occur in UTF-8.
  for (const std::string bad : std::vector<std::string>{"", "   ", "{\"reply\": 1}", "<html>oops</html>", std::string(5000, 'a'), "bad \xff utf8"}) {
    EXPECT_FALSE(usableModelText(bad)) << bad.substr(0, 40);
  }
  // A small record that passes; the last three bad examples below are made from it by changing one
  // value each.
  const std::string good = R"({"title": "T", "goal": "G", "checks": [{"description": "d", "switchSettings": [],
      "expectations": [{"ref": {"type": "led", "occurrence": 1}, "metric": "current", "comparator": ">",
      "thresholdAbs": 0.005, "description": "e"}]}]})";
  // The record is accepted bare, in a fence after some prose, and wrapped in an object under
  // "challenge".
  EXPECT_TRUE(usableModelChallenge(good).ok());
  EXPECT_TRUE(usableModelChallenge("Here you go:\n```json\n" + good + "\n```").ok());
  EXPECT_TRUE(usableModelChallenge(R"({"challenge": )" + good + "}").ok());
  // The replacement lengths are those of the quoted pieces: 5 for "led", 3 for ">" and 15 for
  // "occurrence": 1. They work on temporary copies, so good stays as it was. An occurrence of 0 is
  // refused because counting starts at 1.
  for (const std::string bad : {std::string("not json"), std::string(R"({"title": "T", "checks": []})"),
                                std::string(R"({"title": "T", "checks": [{"description": "d", "expectations": []}]})"),
                                std::string(good).replace(good.find("\"led\""), 5, "\"laser\""),
                                std::string(good).replace(good.find("\">\""), 3, "\"==\""),
                                std::string(good).replace(good.find("\"occurrence\": 1"), 15, "\"occurrence\": 0")}) {
    EXPECT_FALSE(usableModelChallenge(bad).ok()) << bad;
  }
  // Empty lists are accepted, since what is checked here is the shape: components has to be a
  // list, not a number.
  EXPECT_TRUE(usableModelReconstruction(R"({"components": [], "connections": []})").ok());
  EXPECT_FALSE(usableModelReconstruction(R"({"components": 3})").ok());
  EXPECT_FALSE(usableModelReconstruction("no").ok());
}

// The sketch an answer shows, one statement a line: the lines that end a statement or a block.
std::string codeLinesOf(const std::string& answer) {
  std::string code;
  std::istringstream lines(answer);
  for (std::string line; std::getline(lines, line);) {
    const size_t comment = line.find("//");
    // Without a comment on the line, find gives npos and substr takes the whole line. The bare
    // copy serves only to look at the last character; the line is kept with its comment. For
    // example, "delay(500);  // wait" ends in a semicolon once the comment and the blanks are
    // gone.
    std::string bare = line.substr(0, comment);
    while (!bare.empty() && bare.back() == ' ') bare.pop_back();
    if (!bare.empty() && (bare.back() == ';' || bare.back() == '{' || bare.back() == '}')) code += line + "\n";
  }
  return code;
}

// The LED current of the blink example while its sketch drives D13 HIGH, solved as the window does.
std::string blinkLedAmps() {
  // The drive sets D13 against the board's GND at the logic high voltage, which is what the sketch
  // does while it writes HIGH. The result is formatted like the answers, so it can be searched for
  // as text.
  SolveOptions high;
  high.pinDrives.push_back({"board-D13", "board-GND", LOGIC_HIGH_VOLTS});
  return formatAmps(std::fabs(solveCircuit(exampleCircuit("blink.json"), high).branchCurrent("led-1").value_or(0)));
}

std::string askWithSketches(const std::string& example, const std::string& question) {
  // Unlike ask, this sends the question alone, with no earlier messages, and adds the sketches of
  // the boards in the example.
  const Circuit circuit = exampleCircuit(example);
  return answerChat({{"user", question}}, studyCircuit(buildCircuitSummary(circuit)), boardSketchesOf(circuit));
}

TEST(AssistantChat, HowToUseAPartGivesTheRuntimesCallsOnItsWiredPins) {
  struct Case {
    std::string example, question;
    std::vector<std::string> mustContain;
  };
  const std::vector<Case> cases = {
      {"oled-hello.json", "how do I draw text on the OLED?", {"display.println(\"Hello!\");", "display.display();", "SCL"}},
      {"oled-hello.json", "How can I show a message on the screen", {"display.setCursor(0, 0);"}},
      {"oled-hello.json", "how do i draw a circle on the display", {"display.drawCircle(", "no fillCircle"}},
      {"button.json", "how do I read the button?", {"digitalRead(D2)", "reads 1 while it is pressed and 0 when it is let go"}},
      {"blink.json", "how do I make the LED blink?", {"digitalWrite(D13, HIGH);", "delay(500);", "D13 and gets " + blinkLedAmps()}},
      {"blink.json", "how can I fade the LED", {"analogWrite(D13, level);", "from about level 140"}},
      {"potentiometer.json", "how do I read the potentiometer?", {"analogRead(A0);", "512 now (1.65 V)"}},
      {"ultrasonic.json", "how do I read the distance?", {"digitalWrite(D10, HIGH);", "pulseIn(D11, HIGH)", "gives 1160"}},
      {"rgb-led.json", "how do I make the RGB LED purple?", {"analogWrite(D9, 255);", "analogWrite(D11, 128);"}},
      // A part the circuit lacks: the calls, with where to wire it.
      {"led-with-resistor.json", "how do I print hello on an OLED", {"display.println(", "There's no OLED"}},
  };
  for (const auto& c : cases) {
    const std::string answer = askWithSketches(c.example, c.question);
    for (const auto& part : c.mustContain) EXPECT_NE(answer.find(part), std::string::npos) << c.question << "\n" << answer;
    EXPECT_EQ(answer.find("flows through"), std::string::npos) << c.question << "\n" << answer;
    // The example runs on the board as written: every call is one the board offers.
    const std::string code = codeLinesOf(answer);
    ASSERT_FALSE(code.empty()) << c.question << "\n" << answer;
    Esp32Runtime board("void setup() {}\nvoid loop() {\n" + code + "delay(10);\n}\n");
    for (double now : {0.0, 100.0, 200.0}) {
      const auto step = board.tick(now, {}, {});
      EXPECT_FALSE(step.error) << c.question << "\n" << code << "\n" << step.error.value_or("");
      for (const auto& line : step.serialLog) EXPECT_EQ(line.find("[sim]"), std::string::npos) << c.question << ": " << line;
    }
  }
}

TEST(AssistantChat, HowFastItBlinksComesFromRunningTheSketch) {
  const std::string blink = "void setup() { pinMode(D13, OUTPUT); }\nvoid loop() {\n  digitalWrite(D13, HIGH);\n  delay(ON);\n"
                            "  digitalWrite(D13, LOW);\n  delay(OFF);\n}\n";
  const auto withDelays = [&](const std::string& on, const std::string& off) {
    std::string code = blink;
    code.replace(code.find("ON"), 2, on);
    code.replace(code.find("OFF"), 3, off);
    return code;
  };
  const Circuit circuit = exampleCircuit("blink.json");
  const CircuitStudy study = studyCircuit(buildCircuitSummary(circuit));
  struct Case {
    std::optional<std::string> code;  // nothing: the example's own sketch
    std::vector<std::string> mustContain;
  };
  const std::vector<Case> cases = {
      {std::nullopt, {"about once every 2 seconds: on 1 s, off 1 s", blinkLedAmps() + " while D13 is HIGH"}},
      {withDelays("250", "750"), {"about once a second: on 250 ms, off 750 ms"}},
      {withDelays("100", "100"), {"about 5 times a second: on 100 ms, off 100 ms"}},
      {withDelays("1500", "1500"), {"about once every 3 seconds: on 1.5 s, off 1.5 s"}},
      {"void setup() { pinMode(D13, OUTPUT); digitalWrite(D13, HIGH); }\nvoid loop() { delay(100); }\n", {"doesn't blink", "stays on"}},
      {"void setup() {}\nvoid loop() { delay(100); }\n", {"doesn't blink", "never drives D13"}},
      {"void setup() {\n  pinMode(D13, OUTPUT);\n  while (true) {}\n}\nvoid loop() {}\n", {"never drives D13", "Step limit", "line 3"}},
  };
  for (const auto& c : cases) {
    std::vector<BoardSketch> sketches = boardSketchesOf(circuit);
    if (c.code) sketches[0].code = *c.code;
    const std::string answer = answerChat({{"user", "how fast does the LED blink?"}}, study, sketches);
    for (const auto& part : c.mustContain) EXPECT_NE(answer.find(part), std::string::npos) << c.code.value_or("example") << "\n" << answer;
  }
  // A pass of loop() that wakes from its last delay begins the next pass in the same step, so the
  // window, at 100 ms steps, shows the example on for 1 s and off for 1 s.
  // The window sends the sketches with the conversation; a request without them gets no invented rate.
  const Json request{{"messages", Json::array({Json{{"role", "user"}, {"content", "how often is the LED blinking?"}}})},
                     {"circuitSummary", buildCircuitSummary(circuit)}};
  Json withSketches = toJson(ChatRequest{{{"user", "how often is the LED blinking?"}}, buildCircuitSummary(circuit), boardSketchesOf(circuit)});
  EXPECT_NE(answerServiceRequest(ServiceEndpoint::Chat, dumpJson(withSketches)).reply.body["reply"].get<std::string>().find("on 1 s, off 1 s"),
            std::string::npos);
  EXPECT_NE(answerServiceRequest(ServiceEndpoint::Chat, dumpJson(request)).reply.body["reply"].get<std::string>().find("can't see the sketch"),
            std::string::npos);
  withSketches["sketches"] = "void setup() {}";
  EXPECT_EQ(answerServiceRequest(ServiceEndpoint::Chat, dumpJson(withSketches)).reply.status, 400);
}

TEST(AssistantChat, WhatIfSolvesTheCircuitWithTheChange) {
  const Circuit switched = exampleCircuit("led-with-switch.json");
  const CircuitStudy withSwitch = studyCircuit(buildCircuitSummary(switched));
  const std::string lit = formatAmps(currentOf(switched, "led-1"));
  // A button held open: pressing it lights the LED.
  const std::string held = batteryCircuit(4,
      "- Pushbutton (id p), value: open, terminals on nodes: n1, n3\n- Resistor (id r), value: 220 \u03A9, terminals on nodes: n3, n2\n"
      "- LED (id l), value: red, terminals on nodes: n2, n0");
  const CircuitStudy button = studyCircuit(held);
  const CircuitStudy pinButton = studyCircuit(buildCircuitSummary(exampleCircuit("button.json")));
  const std::string pressed = formatAmps(currentOf(batteryLoops(5, {{{"resistor", {{"resistance", 220.0}}}, {"led", {{"color", std::string("red")}}}}}), "led-3"));
  const Circuit bare = batteryLoops(5, {{{"led", {{"color", std::string("green")}}}}});
  const CircuitStudy nineVolts = studyCircuit(buildCircuitSummary(
      batteryLoops(9, {{{"resistor", {{"resistance", 220.0}}}, {"led", {{"color", std::string("red")}}}}})));
  const std::string nineBare = formatAmps(currentOf(batteryLoops(9, {{{"led", {{"color", std::string("red")}}}}}), "led-2"));
  const std::string unprotected = formatAmps(currentOf(bare, "led-2"));
  struct Case {
    const CircuitStudy* study;
    std::string question;
    std::vector<std::string> mustContain;
    std::vector<std::string> mustNotContain;
  };
  const std::vector<Case> cases = {
      {&withSwitch, "what happens if I open the switch?", {"If you open the switch, the LED goes dark: 0 \u00B5A instead of " + lit}, {"Danger"}},
      {&withSwitch, "what if I close the switch", {"already closed", "goes dark"}, {}},
      {&withSwitch, "what happens if I remove the resistor?",
       {"leave a gap, the LED goes dark", "join the gap with a wire instead, the LED gets brighter: " + unprotected, "Danger", "25 mA", "Keep the 220 \u03A9 resistor"}, {}},
      {&withSwitch, "what if I take the LED out", {"leave a gap", "gives 0 \u00B5A instead of " + lit}, {}},
      // An LED already over its limit is told again with what it would draw then.
      {&nineVolts, "what happens if I remove the resistor?", {"Danger: The LED draws " + nineBare}, {}},
      {&button, "what happens if I press the button?", {"the LED lights up with " + pressed}, {}},
      // A pin the button sets: what the sketch reads changes, whatever the LED on another pin does.
      {&pinButton, "what happens if I release the button?",
       {"already released (open)", "D2 goes from 0 V to 3.3 V", "digitalRead(D2) gives 1 instead of 0"}, {}},
      {&button, "what if I open the toggle switch?", {"I don't see a toggle switch"}, {}},
  };
  for (const auto& c : cases) {
    const std::string answer = ask(*c.study, c.question);
    for (const auto& part : c.mustContain) EXPECT_NE(answer.find(part), std::string::npos) << c.question << "\n" << answer << "\nmissing: " << part;
    for (const auto& part : c.mustNotContain) EXPECT_EQ(answer.find(part), std::string::npos) << c.question << "\n" << answer;
  }
}

TEST(AssistantChat, APinNamedInTheQuestionGetsItsVoltageAndReadings) {
  const std::string ledAmps = blinkLedAmps();
  struct Case {
    std::string example, question;
    std::vector<std::string> mustContain;
  };
  const std::vector<Case> cases = {
      // The pot and its 10 kOhm partner halve 3.3 V: 1.65 V reads 512 (511.5 rounded up) of 1023.
      {"potentiometer.json", "what voltage does A0 read?", {"A0 is at 1.65 V", "analogRead(A0) gives 512 (0-1023", "digitalRead(A0) gives 1"}},
      {"button.json", "what does D2 read?", {"D2 is at 0 V", "analogRead(D2) gives 0", "That is with the pushbutton open as it is now"}},
      {"blink.json", "what is the voltage on pin 13?", {"when it is HIGH it is at 3.3 V and gives " + ledAmps, "when it is LOW it is at 0 V"}},
      {"blink.json", "what does A3 read", {"Nothing is wired to A3", "analogRead(A3) gives 0"}},
      {"blink.json", "what is the voltage of GPIO 34?", {"GPIO 34 isn't a pin of this ESP32 board"}},
      {"led-with-resistor.json", "what does A0 read?", {"There is no ESP32"}},
  };
  for (const auto& c : cases) {
    const std::string answer = askWithSketches(c.example, c.question);
    for (const auto& part : c.mustContain) EXPECT_NE(answer.find(part), std::string::npos) << c.question << "\n" << answer << "\nmissing: " << part;
  }
}

// The number in the text just after the words, in base units ("14.2 mA" is 0.0142, "1.46 kΩ" 1460).
std::optional<double> numberAfter(const std::string& text, const std::string& words) {
  // Gives nothing both when the words are missing and when no number follows them, so a reworded
  // answer fails in the caller and doesn't yield a wrong figure.
  const size_t at = text.find(words);
  if (at == std::string::npos) return std::nullopt;
  const char* start = text.c_str() + at + words.size();
  char* end = nullptr;
  // strtod skips leading blanks and sets end just behind the number; when it reads none, end stays
  // at start.
  const double v = std::strtod(start, &end);
  if (end == start) return std::nullopt;
  // The view points into text, which outlives it. Only kilo and milliamp units are scaled: "390 Ω"
  // and "5 V" are already in base units.
  std::string_view unit(end);
  if (unit.substr(0, 2) == " k") return v * 1000;
  if (unit.substr(0, 3) == " mA") return v / 1000;
  return v;
}

TEST(AssistantChat, LedResistorAdviceAgreesWithItselfAndWithOhmsLaw) {
  const CircuitStudy led = studyCircuit(buildCircuitSummary(exampleCircuit("led-with-resistor.json")));
  struct Case {
    std::string volts, color;
  };
  // The supplies run from 2.5 V to 24 V to reach the different forms of advice. A single resistor
  // of at most 400 Ω drops no more than 10 V at 25 mA, so 24 V needs two in series, while 2.5 V
  // leaves so little that the current falls short of the usual range.
  for (const auto& c : std::vector<Case>{{"3.3", "red"}, {"5", "red"}, {"5", "blue"}, {"9", "red"}, {"9", "green"}, {"9", "blue"},
                                         {"12", "red"}, {"12", "white"}, {"24", "green"}, {"2.5", "red"}}) {
    // The supply and colour in the question must win over those of the study, which is the same
    // for all the rows.
    const std::string answer = ask(led, "which resistor should I use for a " + c.color + " LED on " + c.volts + " V?");
    const double supply = std::stod(c.volts), forward = ledForwardVoltsOrRed(c.color);
    // The searched words are rebuilt with formatVolts, so the supply and forward voltage that the
    // answer prints are checked as well as the result of its division.
    const auto exact = numberAfter(answer, "mA it needs (" + formatVolts(supply) + " - " + formatVolts(forward) + ") / 15 mA = ");
    const auto amps = numberAfter(answer, "The LED then gets about ");
    const bool two = answer.find("Use two resistors in series") != std::string::npos;
    const auto ohms = two ? numberAfter(answer, " supply: ") : numberAfter(answer, "Use a ");
    // When two resistors are advised, ohms is the one the current-range rule applies to and extra
    // is the one beside it. A missing second value becomes -1, which the check below refuses.
    const double extra = two ? numberAfter(answer, " next to it and ").value_or(-1) : 0;
    ASSERT_TRUE(exact && amps && ohms && extra >= 0) << answer;
    // One percent allows for the answer's rounding, for example to three digits.
    EXPECT_NEAR(*exact, (supply - forward) / 0.015, 0.01 * *exact) << answer;
    // Ohm's law over the resistors, with the LED's forward voltage (its own small resistance aside).
    EXPECT_NEAR(*amps, (supply - forward) / (*ohms + extra), 0.1 * *amps) << answer;
    // The range applies to this resistor alone; the sum with the second one may lie above 400 Ω.
    EXPECT_GE(*ohms, 110) << answer;
    EXPECT_LE(*ohms, 400) << answer;
    EXPECT_LE(*amps, 0.025) << answer;
    // From here on, what the advice claims in words is held against its own numbers: "at or above
    // it" and "the largest common value" must be true of the value given beside the exact one.
    if (answer.find("at or above it") != std::string::npos) EXPECT_GE(*ohms, *exact) << answer;
    if (answer.find("the largest common value") != std::string::npos) EXPECT_LT(*ohms, *exact) << answer;
    if (two) EXPECT_GE(*ohms + extra, *exact) << answer;
    // The remark about the current has to fit the figure: either it is within 10 to 20 mA, or the
    // answer admits that it is lower. A current above 20 mA fits neither wording and fails.
    if (answer.find("inside the 10-20 mA") != std::string::npos) {
      EXPECT_GE(*amps, 0.010) << answer;
      EXPECT_LE(*amps, 0.020) << answer;
    } else {
      EXPECT_NE(answer.find("a little under the usual 10-20 mA"), std::string::npos) << answer;
      EXPECT_LT(*amps, 0.010) << answer;
    }
  }
}

}  // namespace
}  // namespace vw
