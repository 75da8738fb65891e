// The assistant service's rule-based answers: chat, explanations, narration, reviews and challenge templates.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "assist/assistant_answers.h"
#include "assist/assistant_service.h"
#include "assist/challenge.h"
#include "assist/challenge_templates.h"
#include "assist/circuit_summary.h"
#include "assist/sketch_review.h"
#include "model/catalogue.h"
#include "model/circuit_json.h"

namespace vw {
namespace {

Circuit exampleCircuit(const std::string& name) {
  std::ifstream in(std::string(VOLTWICK_SOURCE_DIR "/examples/") + name);
  std::stringstream text;
  text << in.rdbuf();
  auto circuit = parseCircuit(text.str());
  EXPECT_TRUE(circuit.ok()) << name;
  return circuit ? *circuit : Circuit();
}

std::string ask(const CircuitStudy& study, const std::string& question) {
  return answerChat({{"user", "hello"}, {"assistant", "Hi!"}, {"user", question}}, study);
}

double currentOf(const Circuit& circuit, const std::string& id) {
  return std::fabs(solveCircuit(circuit).branchCurrent(id).value_or(0));
}

// Battery "b" (terminal 0 on n0, terminal 1, the +, on n1) with the lines given after it.
std::string batteryCircuit(size_t parts, const std::string& rest) {
  return std::to_string(parts) + " component(s):\n- Battery (id b), value: 5 V, terminals on nodes: n0, n1\n" + rest;
}

TEST(AssistantChat, AnswersWithTheSolvedNumbers) {
  const Circuit ledCircuit = exampleCircuit("led-with-resistor.json");
  const Circuit divider = exampleCircuit("voltage-divider.json");
  const CircuitStudy led = studyCircuit(buildCircuitSummary(ledCircuit));
  const CircuitStudy div = studyCircuit(buildCircuitSummary(divider));
  const std::string ledAmps = formatAmps(currentOf(ledCircuit, "led-1"));
  const std::string resistorVolts = formatVolts(220 * currentOf(ledCircuit, "resistor-1"));
  const std::string bottomVolts = formatVolts(2000 * currentOf(divider, "r-bottom"));

  const CircuitStudy broken = studyCircuit(batteryCircuit(3,
      "- Resistor (id r), value: 50 \u03A9, terminals on nodes: n1, n2\n- LED (id l), value: red, terminals on nodes: n2, n0"));
  const CircuitStudy reversed = studyCircuit(batteryCircuit(3,
      "- Resistor (id r), value: 220 \u03A9, terminals on nodes: n1, n2\n- LED (id l), value: red, terminals on nodes: n0, n2"));
  const CircuitStudy open = studyCircuit(batteryCircuit(4,
      "- Switch (id s), value: open, terminals on nodes: n1, n3\n- Resistor (id r), value: 220 \u03A9, terminals on nodes: n3, n2\n"
      "- LED (id l), value: red, terminals on nodes: n2, n0"));
  const CircuitStudy none = studyCircuit("The circuit canvas is empty -- no components placed yet.");
  const CircuitStudy blink = studyCircuit(
      "3 component(s):\n- ESP32 (Arduino-compatible) (id board), terminals on nodes: D0=n0, D1=n1, D2=n2, "
      "D3=n3, D4=n4, D5=n5, D6=n6, D7=n7, D8=n8, D9=n9, D10=n10, D11=n11, D12=n12, D13=n13, SCL=n14, SDA=n15, A0=n16, "
      "A1=n17, A2=n18, A3=n19, A4=n20, A5=n21, A6=n22, A7=n23, VIN=n24, 5V=n25, 3V3=n26, GND=n27, RST=n28, AREF=n29"
      "\n- Resistor (id r), value: 220 \u03A9, terminals on nodes: n13, n30\n- LED (id l), value: red, terminals on nodes: "
      "n30, n27");

  struct Case {
    const CircuitStudy* study;
    std::string question;
    std::vector<std::string> mustContain;
  };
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
      EXPECT_NE(answer.find(part), std::string::npos) << c.question << "\n  answer: " << answer << "\n  missing: " << part;
    }
  }
}

TEST(AssistantChat, ChoosesCommonLedResistorsInsideTheSeriesRange) {
  struct Case {
    double volts;
    std::string color;
    std::optional<double> ohms;
  };
  for (const auto& c : std::vector<Case>{{5, "red", 220}, {9, "red", 390}, {3.3, "red", 120}, {5, "blue", 120},
                                         {3.3, "blue", std::nullopt}, {3, "blue", std::nullopt}, {12, "green", 390}}) {
    const auto choice = chooseLedResistor(c.volts, c.color);
    ASSERT_EQ(choice.has_value(), c.ohms.has_value()) << c.volts << " " << c.color;
    if (!choice) continue;
    EXPECT_EQ(choice->ohms, *c.ohms) << c.volts << " " << c.color;
    EXPECT_GE(choice->ohms, 110);
    EXPECT_LE(choice->ohms, 400);
    EXPECT_GT(choice->amps, 0.001);  // solved, and lit
  }
}

TEST(AssistantDiagnose, ExplainsMostSeriousFirstAndDescribesACleanCircuit) {
  const CircuitStudy study = studyCircuit(buildCircuitSummary(exampleCircuit("led-with-resistor.json")));
  const std::string text = explainFindings(
      {{"info", "This circuit has no power source (battery, solar cell, current source, or ESP32) yet, so nothing will be driven."},
       {"warning", "resistor has an unconnected terminal (one lead not wired)."},
       {"error", "battery is short-circuited -- its two terminals are wired directly together."}},
      study);
  const size_t shortAt = text.find("1. Safety first: The battery"), looseAt = text.find("2. The resistor has a loose end"),
               powerAt = text.find("3. Nothing powers");
  EXPECT_NE(shortAt, std::string::npos) << text;
  EXPECT_NE(looseAt, std::string::npos) << text;
  EXPECT_NE(powerAt, std::string::npos) << text;
  EXPECT_NE(text.find("Fix:"), std::string::npos);

  const std::string clean = explainFindings({}, study);
  EXPECT_NE(clean.find(formatAmps(currentOf(exampleCircuit("led-with-resistor.json"), "led-1"))), std::string::npos) << clean;
}

TEST(AssistantNarrate, TellsTheEventsInOrderInOneOrTwoSentences) {
  struct Case {
    std::vector<std::string> events;
    std::string narration;
  };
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
  EXPECT_EQ(narrateEvents({"LED (1ab2) turned on.", "LED (9f0c) turned off.", "LED (5e5e) turned on."}, summary),
            "The second LED turned on, the first LED turned off and an LED turned on.");
}

TEST(AssistantNarrate, ABigBatchNamesTheFirstFewAndCountsTheRest) {
  std::string summary = "2000 component(s):";
  std::vector<std::string> events;
  for (int i = 0; i < 2000; ++i) {
    if (i < 60) summary += "\n- LED (id l" + std::to_string(i) + "), value: red, terminals on nodes: n0, n1";
    events.push_back("LED (l" + std::to_string(i) + ") turned on.");
  }
  summary += "\n... and 1940 more component(s) not listed.";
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
    EXPECT_NE(review.find("never waits"), std::string::npos) << review.substr(0, 200);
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
       {"Line 4: analogWrite takes a value from 0 to 255", "never waits"}, {"before any pinMode"}},
      {"void setup() {\n  pinMode(D13, OUTPUT);\n  for (int i = 0; i < 100; i++) {\n    delay(500);\n  }\n}\nvoid loop() { delay(1); }\n",
       nullptr, {"Line 3", "50 s"}, {}},
      {"void setup() { pinMode(D4, INPUT); }\nvoid loop() {\n  int v = digitalRead(D4);\n  display.println(v);\n  delay(10);\n}\n",
       &board, {"Line 3: D4 is read, but nothing is wired", "Line 4", "no OLED"}, {}},
      {std::string(DEFAULT_SKETCH), nullptr, {"none of the usual"}, {}},
      {"void setup() {\n  pinMode(D2, OUTPUT;\n}\nvoid loop() {}\n", nullptr, {"Line 2", "round bracket"}, {"semicolon"}},
      {"void setup() { Serial.begin(9600); pinMode(D2, OUTPUT); }\nvoid loop() {\n  digitalWrit(D2, HIGH);\n  Serial.println(1);\n  delay(10);\n}\n",
       nullptr, {"Line 3: digitalWrit(...) isn't a function", "spelling"}, {"println", "Line 4", "Line 5"}},
      {"void setup() { pinMode(D2, OUTPUT); }\nvoid loop() {\n  digitalwrite(D2, map(5, 0, 9, 0, 255));\n  delay(10);\n}\n",
       nullptr, {"did you mean digitalWrite?", "map(...) isn't available"}, {}},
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
  EXPECT_EQ(fillChallengeTemplate("switch-led", "", withParts).challenge.checks[0].switchSettings[0].ref.type, "toggle");
  EXPECT_EQ(fillChallengeTemplate("sensor-divider", "", withParts).challenge.checks[0].expectations[0].ref.type, "thermistor");
}

TEST(ChallengeTemplates, TheGoalChoosesTheTemplateAndItsValues) {
  const CircuitStudy empty = studyCircuit("The circuit canvas is empty -- no components placed yet.");
  struct Case {
    std::string goal;
    std::string templateName;
  };
  for (const auto& c : std::vector<Case>{{"light an LED only while a button is held", "switch-led"},
                                         {"make 3.3 V out of 5 V with a voltage divider", "voltage-divider"},
                                         {"two LEDs in parallel", "led-resistor"},
                                         {"read a light sensor", "sensor-divider"},
                                         {"make an LED glow", "led-resistor"},
                                         {"", "led-resistor"}}) {
    EXPECT_EQ(generateChallenge(c.goal, empty).templateName, c.templateName) << c.goal;
  }
  const auto divider = generateChallenge("make 3.3 V out of 5 V with a voltage divider", empty);
  EXPECT_NEAR(divider.challenge.checks[0].expectations[0].thresholdAbs, 3.3 * 0.95, 1e-9);
}

TEST(ChallengeTemplates, TheTaskComesFirstAndTheLearnersWordsAreQuotedAfterIt) {
  const CircuitStudy empty = studyCircuit("The circuit canvas is empty -- no components placed yet.");
  const std::string task = fillChallengeTemplate("led-resistor", "", empty).challenge.goal;
  EXPECT_EQ(task.rfind("Power an LED from a 5 V battery", 0), 0u) << task;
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
  EXPECT_EQ(usableModelText("  The LED is on.  "), "The LED is on.");
  EXPECT_EQ(usableModelText("```\nThe LED is on.\n```"), "The LED is on.");
  for (const std::string bad : std::vector<std::string>{"", "   ", "{\"reply\": 1}", "<html>oops</html>", std::string(5000, 'a'), "bad \xff utf8"}) {
    EXPECT_FALSE(usableModelText(bad)) << bad.substr(0, 40);
  }
  const std::string good = R"({"title": "T", "goal": "G", "checks": [{"description": "d", "switchSettings": [],
      "expectations": [{"ref": {"type": "led", "occurrence": 1}, "metric": "current", "comparator": ">",
      "thresholdAbs": 0.005, "description": "e"}]}]})";
  EXPECT_TRUE(usableModelChallenge(good).ok());
  EXPECT_TRUE(usableModelChallenge("Here you go:\n```json\n" + good + "\n```").ok());
  EXPECT_TRUE(usableModelChallenge(R"({"challenge": )" + good + "}").ok());
  for (const std::string bad : {std::string("not json"), std::string(R"({"title": "T", "checks": []})"),
                                std::string(R"({"title": "T", "checks": [{"description": "d", "expectations": []}]})"),
                                std::string(good).replace(good.find("\"led\""), 5, "\"laser\""),
                                std::string(good).replace(good.find("\">\""), 3, "\"==\""),
                                std::string(good).replace(good.find("\"occurrence\": 1"), 15, "\"occurrence\": 0")}) {
    EXPECT_FALSE(usableModelChallenge(bad).ok()) << bad;
  }
  EXPECT_TRUE(usableModelReconstruction(R"({"components": [], "connections": []})").ok());
  EXPECT_FALSE(usableModelReconstruction(R"({"components": 3})").ok());
  EXPECT_FALSE(usableModelReconstruction("no").ok());
}

}  // namespace
}  // namespace vw
