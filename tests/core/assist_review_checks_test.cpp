// The review's checks, each by name: a faulty sketch that fires it at its line, and the correct one that
// must not; and correct sketches (every example's, and common tutorial ones) that get no note at all.
#include <gtest/gtest.h>

#include <set>

#include "assist/circuit_summary.h"
#include "assist/sketch_review.h"
#include "state/examples.h"

namespace vw {
namespace {

// A board with every pin on a node of its own; the pins named are wired through a resistor each to GND,
// and an OLED on SCL and SDA, powered from 3V3 unless told otherwise.
std::string boardSummary(const std::vector<std::string>& wired, bool oled = false, bool oledPowered = true) {
  std::string board = "- ESP32 (Arduino-compatible) (id e), terminals on nodes: ";
  std::string parts;
  int node = 1;
  for (int i = 0; i <= 13; ++i) board += "D" + std::to_string(i) + "=n" + std::to_string(node++) + ", ";
  for (int i = 0; i <= 7; ++i) board += "A" + std::to_string(i) + "=n" + std::to_string(node++) + ", ";
  board += "GND=n0";
  if (oled) board += std::string(", SCL=n31, SDA=n32") + (oledPowered ? ", 3V3=n30" : "");
  int count = 1;
  for (const auto& pin : wired) {
    const size_t at = board.find(pin + "=");
    const std::string nodeName = board.substr(at + pin.size() + 1, board.find(',', at) - at - pin.size() - 1);
    parts += "\n- Resistor (id r" + pin + "), value: 10 k\u03A9, terminals on nodes: " + nodeName + ", n0";
    ++count;
  }
  if (oled) {
    parts += "\n- 0.96\" OLED Display (id o), terminals on nodes: GND=n0, VCC=n30, SCL=n31, SDA=n32";
    ++count;
  }
  return std::to_string(count) + " component(s):\n" + board + parts;
}

std::string sketch(const std::string& setup, const std::string& loop, const std::string& head = "") {
  return head + "void setup() {\n" + setup + "}\n\nvoid loop() {\n" + loop + "}\n";
}

const std::string BLINK = sketch("  pinMode(D13, OUTPUT);\n", "  digitalWrite(D13, HIGH);\n  delay(500);\n  digitalWrite(D13, LOW);\n  delay(500);\n");
const std::string MILLIS_BLINK =
    "unsigned long last = 0;\nint state = LOW;\n\nvoid setup() {\n  pinMode(D13, OUTPUT);\n}\n\nvoid loop() {\n"
    "  if (millis() - last >= 500) {\n    last = millis();\n    state = !state;\n    digitalWrite(D13, state);\n  }\n}\n";
const std::string FADE =
    "int level = 0;\nint step = 5;\n\nvoid setup() {\n  pinMode(D9, OUTPUT);\n}\n\nvoid loop() {\n  analogWrite(D9, level);\n"
    "  level = level + step;\n  if (level <= 0 || level >= 255) step = -step;\n  delay(30);\n}\n";
const std::string POT_SERIAL = sketch("  Serial.begin(115200);\n", "  int raw = analogRead(A0);\n  Serial.println(raw);\n  delay(200);\n");

struct CheckCase {
  std::string check;    // the check's name
  std::string faulty;   // fires it...
  int line;             // ...at this line
  std::string says;     // with this in its note
  std::string correct;  // must not fire it
  std::string summary;  // the circuit both run against (empty: none)
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.check; }

std::vector<CheckCase> checkCases() {
  const std::string wired13 = boardSummary({"D13"});
  return {
      {"toggle-without-delay", sketch("  pinMode(D13, OUTPUT);\n", "  digitalWrite(D13, HIGH);\n  digitalWrite(D13, LOW);\n"), 6,
       "flickers faster than the eye", MILLIS_BLINK, ""},
      {"toggle-without-delay", sketch("  pinMode(D13, OUTPUT);\n", "  digitalWrite(D13, HIGH);\n  delay(1000);\n  digitalWrite(D13, LOW);\n"), 8,
       "when loop() starts over", BLINK, wired13},
      {"toggle-without-delay",
       sketch("  pinMode(D4, OUTPUT);\n", "  analogWrite(D4, 255);\n  analogWrite(D4, 0);\n  delay(100);\n"), 6,
       "looks constantly off", FADE, ""},
      {"toggle-without-delay",
       sketch("  pinMode(D2, INPUT_PULLUP);\n  pinMode(D13, OUTPUT);\n",
              "  if (digitalRead(D2) == HIGH) {\n    digitalWrite(D13, HIGH);\n    digitalWrite(D13, LOW);\n  }\n  delay(10);\n"),
       8, "looks constantly off",
       sketch("  pinMode(D2, INPUT_PULLUP);\n  pinMode(D13, OUTPUT);\n",
              "  if (digitalRead(D2) == HIGH) {\n    digitalWrite(D13, HIGH);\n    delay(200);\n    digitalWrite(D13, LOW);\n  }\n  delay(10);\n"),
       ""},
      {"analog-write-range",
       sketch("  pinMode(D9, OUTPUT);\n", "  analogWrite(D9, level);\n  level = level + 10;\n  delay(20);\n", "int level = 0;\n"), 7,
       "reached", FADE, ""},
      {"analog-write-range", sketch("  pinMode(D9, OUTPUT);\n", "  analogWrite(D9, -20);\n  delay(100);\n"), 6, "below zero", FADE, ""},
      {"analog-read-pin", sketch("  Serial.begin(9600);\n", "  int v = analogRead(D5);\n  Serial.println(v);\n  delay(500);\n"), 6,
       "D5 has no analog input", POT_SERIAL, boardSummary({"D5", "A0"})},
      {"floating-read",
       sketch("  pinMode(D4, INPUT);\n  pinMode(D13, OUTPUT);\n", "  digitalWrite(D13, digitalRead(D4));\n  delay(50);\n"), 7,
       "INPUT_PULLUP", sketch("  pinMode(D4, INPUT_PULLUP);\n  pinMode(D13, OUTPUT);\n", "  digitalWrite(D13, digitalRead(D4));\n  delay(50);\n"),
       wired13},
      {"floating-read", sketch("  Serial.begin(9600);\n", "  Serial.println(analogRead(A3));\n  delay(500);\n"), 6, "A3 is read",
       POT_SERIAL, boardSummary({"A0"})},
      {"short-delay", sketch("  pinMode(D13, OUTPUT);\n", "  digitalWrite(D13, HIGH);\n  delay(0.5);\n  digitalWrite(D13, LOW);\n  delay(0.5);\n"), 7,
       "delay(500)", BLINK, ""},
      {"short-delay", sketch("  pinMode(D13, OUTPUT);\n", "  digitalWrite(D13, HIGH);\n  delay(5);\n  digitalWrite(D13, LOW);\n  delay(5);\n"), 7,
       "faster than the eye", BLINK, wired13},
      {"impossible-condition",
       sketch("  pinMode(D13, OUTPUT);\n", "  int light = analogRead(A0);\n  if (light > 5000) {\n    digitalWrite(D13, HIGH);\n  }\n  delay(100);\n"), 7,
       "can never be true",
       sketch("  pinMode(D13, OUTPUT);\n", "  int light = analogRead(A0);\n  if (light > 500) {\n    digitalWrite(D13, HIGH);\n  }\n  delay(100);\n"), ""},
      {"impossible-condition", sketch("  Serial.begin(9600);\n", "  while (analogRead(A0) >= 2000) {\n    delay(10);\n  }\n  Serial.println(1);\n  delay(100);\n"), 6,
       "0 to 1023", POT_SERIAL, ""},
      {"counter-in-loop", sketch("  Serial.begin(9600);\n", "  int count = 0;\n  count++;\n  Serial.println(count);\n  delay(1000);\n"), 6,
       "Declare it above setup()", sketch("  Serial.begin(9600);\n", "  count++;\n  Serial.println(count);\n  delay(1000);\n", "int count = 0;\n"), ""},
      {"counter-in-loop", sketch("  Serial.begin(9600);\n", "  int presses = 0;\n  presses = presses + 1;\n  Serial.println(presses);\n  delay(1000);\n"), 6,
       "starts again at 0",
       sketch("  Serial.begin(9600);\n", "  int n = 0;\n  while (n < 3) {\n    n++;\n    delay(10);\n  }\n  Serial.println(n);\n  delay(500);\n"), ""},
      {"setup-loop-missing", "void setup() {\n  pinMode(D13, OUTPUT);\n  digitalWrite(D13, HIGH);\n}\n", 4, "no loop()", BLINK, ""},
      {"setup-loop-missing", "void setup() {\n  pinMode(D13, OUTPUT);\n}\n\nvoid Loop() {\n  digitalWrite(D13, HIGH);\n  delay(500);\n}\n", 5,
       "Rename it loop()", BLINK, ""},
      {"undeclared-name", sketch("  pinMode(D13, output);\n", "  digitalWrite(D13, HIGH);\n  delay(500);\n"), 2, "Did you mean OUTPUT?", BLINK, ""},
      {"undeclared-name", sketch("  pinMode(D13, OUTPUT);\n", "  digitalWrite(D13, HIGh);\n  delay(500);\n  digitalWrite(D13, LOW);\n  delay(500);\n"), 6,
       "Did you mean HIGH?", BLINK, ""},
      {"undeclared-name", sketch("  display.begin(SSD1306_SWITCHCAPVCC, 0x3C);\n  display.setTextColor(SSD1306_WHIT);\n", "  display.display();\n  delay(10);\n"), 3,
       "Did you mean SSD1306_WHITE?",
       sketch("  display.begin(SSD1306_SWITCHCAPVCC, 0x3C);\n  display.setTextColor(SSD1306_WHITE);\n", "  display.print(1);\n  display.display();\n  delay(10);\n"), ""},
      {"undeclared-name", sketch("  Serial.begin(9600);\n", "  Serial.println(Hello);\n  delay(500);\n"), 6, "put it in quotes: \"Hello\"",
       POT_SERIAL, ""},
      {"unknown-function", sketch("  pinMode(D13, OUTPUT);\n", "  digitalWrit(D13, HIGH);\n  delay(500);\n"), 6, "did you mean digitalWrite?", BLINK, ""},
      {"unknown-member", sketch("  Serial.begin(9600);\n", "  Serial.prinln(\"hi\");\n  delay(500);\n"), 6, "did you mean Serial.println?", POT_SERIAL, ""},
      {"serial-before-begin", sketch("  Serial.println(\"starting\");\n  Serial.begin(9600);\n", "  delay(1000);\n"), 2, "before Serial.begin", POT_SERIAL, ""},
      {"unwired-write", BLINK, 6, "nothing is wired to it", BLINK, wired13},
      {"stray-semicolon",
       sketch("  pinMode(D2, INPUT_PULLUP);\n  pinMode(D13, OUTPUT);\n", "  if (digitalRead(D2) == LOW);\n  {\n    digitalWrite(D13, HIGH);\n  }\n  delay(50);\n"), 7,
       "Remove that ;",
       sketch("  pinMode(D2, INPUT_PULLUP);\n  pinMode(D13, OUTPUT);\n", "  if (digitalRead(D2) == LOW) {\n    digitalWrite(D13, HIGH);\n  }\n  delay(50);\n"), ""},
      {"display-never-shown",
       sketch("  display.begin(SSD1306_SWITCHCAPVCC, 0x3C);\n", "  display.clearDisplay();\n  display.setCursor(0, 0);\n  display.print(millis());\n  delay(500);\n"),
       8, "display.display()",
       sketch("  display.begin(SSD1306_SWITCHCAPVCC, 0x3C);\n", "  display.clearDisplay();\n  display.print(millis());\n  display.display();\n  delay(500);\n"),
       boardSummary({}, true)},
      {"peripheral-without-power", sketch("  display.begin(SSD1306_SWITCHCAPVCC, 0x3C);\n", "  display.print(1);\n  display.display();\n  delay(500);\n"), 2,
       "has no power, so it shows nothing", BLINK, boardSummary({}, true, false)},
      {"display-without-oled", sketch("  display.begin(SSD1306_SWITCHCAPVCC, 0x3C);\n", "  display.print(1);\n  display.display();\n  delay(500);\n"), 2, "no OLED",
       BLINK, wired13},
      {"runtime-stop", sketch("  pinMode(D13, OUTPUT);\n  while (true) {\n    digitalWrite(D13, HIGH);\n  }\n", "  delay(10);\n"), 3,
       "setup() never finishes", BLINK, ""},
      {"runtime-stop", "int f(int n) { return f(n + 1); }\n" + sketch("  f(1);\n", "  delay(10);\n"), 1, "calling itself", BLINK, ""},
      {"missing-pin", sketch("  pinMode(D40, OUTPUT);\n", "  digitalWrite(D40, HIGH);\n  delay(500);\n"), 2, "D0 to D13", BLINK, ""},
      {"write-before-pinmode", sketch("  pinMode(D13, INPUT);\n", "  digitalWrite(D13, HIGH);\n  delay(500);\n"), 6, "pinMode(D13, OUTPUT)", BLINK, ""},
      {"assignment-in-condition",
       sketch("  pinMode(D13, OUTPUT);\n", "  int b = analogRead(A0);\n  if (b = 100) {\n    digitalWrite(D13, HIGH);\n  }\n  delay(50);\n"), 7, "==",
       sketch("  pinMode(D13, OUTPUT);\n", "  int b = analogRead(A0);\n  if (b == 100) {\n    digitalWrite(D13, HIGH);\n  }\n  delay(50);\n"), ""},
      {"long-blocking-for", sketch("  pinMode(D13, OUTPUT);\n", "  for (int i = 0; i < 100; i++) {\n    delay(500);\n  }\n  digitalWrite(D13, HIGH);\n"), 6,
       "50 s", "void setup() {\n  pinMode(D13, OUTPUT);\n}\n\nvoid loop() {\n  for (int i = 0; i < 3; i++) {\n    digitalWrite(D13, HIGH);\n"
       "    delay(200);\n    digitalWrite(D13, LOW);\n    delay(200);\n  }\n  delay(1000);\n}\n", ""},
      {"pin-danger", BLINK, 6, "flows out of the D13 pin",
       BLINK, "2 component(s):\n- ESP32 (Arduino-compatible) (id e), terminals on nodes: D13=n1, GND=n2\n"
              "- Resistor (id r), value: 220 \u03A9, terminals on nodes: n1, n2"},
  };
}

// The danger row's faulty circuit: D13 straight through a 10 Ω resistor to GND.
const std::string DANGER_SUMMARY = "2 component(s):\n- ESP32 (Arduino-compatible) (id e), terminals on nodes: D13=n1, GND=n2\n"
                                   "- Resistor (id r), value: 10 \u03A9, terminals on nodes: n1, n2";

class SketchCheckCases : public testing::TestWithParam<CheckCase> {};

TEST_P(SketchCheckCases, FiresOnTheFaultAtItsLineAndNotOnTheCorrectSketch) {
  const CheckCase& c = GetParam();
  ASSERT_NE(findSketchCheck(c.check), nullptr) << c.check;
  const std::string faultySummary = c.check == "pin-danger" ? DANGER_SUMMARY : c.summary;
  const std::string correctSummary = c.check == "unwired-write" ? boardSummary({"D13"}) : c.summary;
  const auto review = [](const std::string& code, const std::string& summary) {
    if (summary.empty()) return reviewSketchRecord(code, nullptr);
    const CircuitStudy study = studyCircuit(summary);
    return reviewSketchRecord(code, &study);
  };
  // The unwired-write row runs its faulty blink on a board with nothing wired.
  const SketchReview faulty = review(c.faulty, c.check == "unwired-write" ? boardSummary({}) : faultySummary);
  bool fired = false;
  for (const auto& n : faulty.notes) {
    if (n.check != c.check) continue;
    fired = true;
    EXPECT_EQ(n.line, c.line) << n.text;
    EXPECT_NE(n.text.find(c.says), std::string::npos) << n.text;
  }
  EXPECT_TRUE(fired) << c.faulty << "\n" << reviewText(faulty);
  for (const auto& n : faulty.notes) {
    if (n.check == c.check) EXPECT_NE(reviewText(faulty).find(n.text), std::string::npos) << reviewText(faulty);
  }
  EXPECT_NE(faulty.verdict, ReviewVerdict::Clean);
  EXPECT_EQ(reviewText(faulty).find("Nice work"), std::string::npos) << reviewText(faulty);

  const SketchReview correct = review(c.correct, correctSummary);
  for (const auto& n : correct.notes) EXPECT_NE(n.check, c.check) << c.correct << "\n" << n.text;
}

INSTANTIATE_TEST_SUITE_P(Checks, SketchCheckCases, testing::ValuesIn(checkCases()),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                           std::string name = info.param.check + "_" + std::to_string(info.index);
                           for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

TEST(SketchChecks, EveryCheckHasItsRowInTheTable) {
  std::set<std::string> tested;
  for (const auto& c : checkCases()) tested.insert(c.check);
  for (const auto& check : SKETCH_CHECKS) EXPECT_TRUE(tested.count(std::string(check.name))) << check.name;
}

struct CorrectSketch {
  std::string name;
  std::string code;
  std::string summary;
};

void PrintTo(const CorrectSketch& c, std::ostream* os) { *os << c.name; }

std::vector<CorrectSketch> correctSketches() {
  std::vector<CorrectSketch> out;
  // Every example with a sketch, on its own circuit.
  for (const auto& example : examples()) {
    const auto file = exampleFile(example);
    if (!file) continue;
    const Circuit& circuit = file->circuits[file->activeIndex].circuit;
    for (const auto& part : *circuit.components) {
      const std::string* code = part->type == "esp32" ? part->properties.text("code") : nullptr;
      if (code) out.push_back({"example_" + std::string(example.id), *code, buildCircuitSummary(circuit)});
    }
  }
  const std::string button = boardSummary({"D2", "D13"});
  out.push_back({"blink", BLINK, boardSummary({"D13"})});
  out.push_back({"millis_blink", MILLIS_BLINK, boardSummary({"D13"})});
  out.push_back({"millis_blink_no_circuit", MILLIS_BLINK, ""});
  out.push_back({"button_pullup",
                 sketch("  pinMode(D2, INPUT_PULLUP);\n  pinMode(D13, OUTPUT);\n",
                        "  if (digitalRead(D2) == LOW) {\n    digitalWrite(D13, HIGH);\n  } else {\n    digitalWrite(D13, LOW);\n  }\n  delay(20);\n"),
                 button});
  out.push_back({"button_toggle_state",
                 "const int BUTTON = D2;\nconst int LED = D13;\nint ledState = LOW;\nint lastButton = HIGH;\n\n"
                 "void setup() {\n  pinMode(BUTTON, INPUT_PULLUP);\n  pinMode(LED, OUTPUT);\n}\n\nvoid loop() {\n"
                 "  int now = digitalRead(BUTTON);\n  if (now == LOW && lastButton == HIGH) {\n    ledState = !ledState;\n"
                 "    digitalWrite(LED, ledState);\n  }\n  lastButton = now;\n  delay(20);\n}\n",
                 button});
  out.push_back({"fade", FADE, boardSummary({"D9"})});
  out.push_back({"fade_for_loops", sketch("  pinMode(D9, OUTPUT);\n",
                                          "  for (int b = 0; b <= 255; b += 5) {\n    analogWrite(D9, b);\n    delay(30);\n  }\n"
                                          "  for (int b = 255; b >= 0; b -= 5) {\n    analogWrite(D9, b);\n    delay(30);\n  }\n"),
                 boardSummary({"D9"})});
  out.push_back({"pot_serial", POT_SERIAL, boardSummary({"A0"})});
  out.push_back({"pot_brightness", sketch("  pinMode(D9, OUTPUT);\n", "  int v = analogRead(A0);\n  analogWrite(D9, v / 4);\n  delay(20);\n"),
                 boardSummary({"A0", "D9"})});
  out.push_back({"oled_counter",
                 "int count = 0;\n\nvoid setup() {\n  display.begin(SSD1306_SWITCHCAPVCC, 0x3C);\n  display.setTextSize(2);\n"
                 "  display.setTextColor(SSD1306_WHITE);\n}\n\nvoid loop() {\n  display.clearDisplay();\n  display.setCursor(0, 0);\n"
                 "  display.print(\"Count \");\n  display.print(count);\n  display.display();\n  count = count + 1;\n  delay(1000);\n}\n",
                 boardSummary({}, true)});
  out.push_back({"ultrasonic",
                 "const int trigPin = D6;\nconst int echoPin = D7;\n\nvoid setup() {\n  Serial.begin(9600);\n  pinMode(trigPin, OUTPUT);\n"
                 "  pinMode(echoPin, INPUT);\n}\n\nvoid loop() {\n  digitalWrite(trigPin, LOW);\n  delayMicroseconds(2);\n"
                 "  digitalWrite(trigPin, HIGH);\n  delayMicroseconds(10);\n  digitalWrite(trigPin, LOW);\n"
                 "  long duration = pulseIn(echoPin, HIGH);\n  Serial.println(duration / 58.0);\n  delay(500);\n}\n",
                 boardSummary({"D6", "D7"})});
  out.push_back({"rgb_cycle",
                 "void setColor(int r, int g, int b) {\n  analogWrite(D9, r);\n  analogWrite(D10, g);\n  analogWrite(D11, b);\n}\n\n"
                 "void setup() {\n  pinMode(D9, OUTPUT);\n  pinMode(D10, OUTPUT);\n  pinMode(D11, OUTPUT);\n}\n\nvoid loop() {\n"
                 "  setColor(255, 0, 0);\n  delay(1000);\n  setColor(0, 255, 0);\n  delay(1000);\n  setColor(0, 0, 255);\n  delay(1000);\n}\n",
                 boardSummary({"D9", "D10", "D11"})});
  out.push_back({"traffic_light",
                 "const int RED = D2;\nconst int YELLOW = D3;\nconst int GREEN = D4;\n\nvoid setup() {\n  pinMode(RED, OUTPUT);\n"
                 "  pinMode(YELLOW, OUTPUT);\n  pinMode(GREEN, OUTPUT);\n}\n\nvoid loop() {\n  digitalWrite(RED, HIGH);\n  delay(3000);\n"
                 "  digitalWrite(RED, LOW);\n  digitalWrite(GREEN, HIGH);\n  delay(3000);\n  digitalWrite(GREEN, LOW);\n"
                 "  digitalWrite(YELLOW, HIGH);\n  delay(1000);\n  digitalWrite(YELLOW, LOW);\n}\n",
                 boardSummary({"D2", "D3", "D4"})});
  out.push_back({"serial_counter", "int n = 0;\n\nvoid setup() {\n  Serial.begin(115200);\n}\n\nvoid loop() {\n  Serial.println(n);\n  n++;\n  delay(1000);\n}\n", ""});
  out.push_back({"total_of_readings",
                 sketch("  Serial.begin(9600);\n", "  int total = 0;\n  total += analogRead(A0);\n  total += analogRead(A1);\n"
                                                   "  Serial.println(total);\n  delay(500);\n"),
                 boardSummary({"A0", "A1"})});
  out.push_back({"threshold_night_light",
                 sketch("  pinMode(D13, OUTPUT);\n", "  int light = analogRead(A0);\n  if (light < 300) {\n    digitalWrite(D13, HIGH);\n  } else {\n"
                                                     "    digitalWrite(D13, LOW);\n  }\n  delay(100);\n"),
                 boardSummary({"A0", "D13"})});
  return out;
}

class CorrectSketches : public testing::TestWithParam<CorrectSketch> {};

TEST_P(CorrectSketches, GetNoFalseAlarm) {
  const CorrectSketch& c = GetParam();
  std::optional<CircuitStudy> study;
  if (!c.summary.empty()) study = studyCircuit(c.summary);
  const SketchReview review = reviewSketchRecord(c.code, study ? &*study : nullptr);
  for (const auto& n : review.notes) ADD_FAILURE() << n.check << " at line " << n.line << ": " << n.text;
  EXPECT_EQ(review.verdict, ReviewVerdict::Clean) << reviewText(review);
  EXPECT_NE(reviewText(review).find("Nice work!"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Tutorials, CorrectSketches, testing::ValuesIn(correctSketches()),
                         [](const testing::TestParamInfo<CorrectSketch>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

TEST(SketchReviewRecord, PraisesOnlyASketchThatDoesSomething) {
  const SketchReview idle = reviewSketchRecord("void setup() {}\nvoid loop() {\n  delay(100);\n}\n", nullptr);
  EXPECT_EQ(idle.verdict, ReviewVerdict::Idle);
  EXPECT_EQ(reviewText(idle).find("Nice work"), std::string::npos);
  EXPECT_EQ(reviewSketchRecord("", nullptr).verdict, ReviewVerdict::Empty);
  // A run its limit of resumes ends early (a thousand delays a second) says how far it got.
  const SketchReview quick = reviewSketchRecord(sketch("  Serial.begin(9600);\n", "  Serial.println(millis());\n  delay(1);\n"), nullptr);
  EXPECT_NE(reviewText(quick).find("ran for 0."), std::string::npos) << reviewText(quick);
  const SketchReview broken = reviewSketchRecord("void setup() {\n  pinMode(D13, OUTPUT)\n}\nvoid loop() {}\n", nullptr);
  EXPECT_EQ(broken.verdict, ReviewVerdict::DoesNotCompile);
  EXPECT_EQ(broken.compileLine, 3);
  EXPECT_TRUE(broken.notes.empty());
  // A danger to the pin is a note too: no praise, though every other check is quiet.
  const CircuitStudy danger = studyCircuit(DANGER_SUMMARY);
  const SketchReview risky = reviewSketchRecord(BLINK, &danger);
  EXPECT_EQ(risky.verdict, ReviewVerdict::Faults);
  const std::string text = reviewText(risky);
  EXPECT_EQ(text.rfind("Safety first: ", 0), 0u) << text;
  EXPECT_EQ(text.find("Nice work"), std::string::npos) << text;
}

TEST(SketchReviewRecord, LongSketchesOfWritesAndNestedBlocksAreReadInOnePassEach) {
  // Thousands of writes, each its own statement, and blocks nested thousands deep inside loop().
  std::string writes = "void setup() { pinMode(D13, OUTPUT); }\nvoid loop() {\n";
  while (writes.size() < 200 * 1024) writes += "  digitalWrite(D13, HIGH);\n  delay(1);\n";
  writes += "}\n";
  const SketchReview many = reviewSketchRecord(writes, nullptr);
  EXPECT_NE(many.verdict, ReviewVerdict::DoesNotCompile);
  std::string nested = "void setup() { pinMode(D13, OUTPUT); }\nvoid loop() {\n";
  for (int i = 0; i < 3000; ++i) nested += "if (millis() > 1) {\n";
  nested += "digitalWrite(D13, HIGH);\ndigitalWrite(D13, LOW);\n" + std::string(3000, '}') + "\ndelay(10);\n}\n";
  // Thousands of variables declared in loop(), each counted in a for loop of its own.
  std::string counters = "void setup() { Serial.begin(9600); }\nvoid loop() {\n";
  for (int i = 0; counters.size() < 200 * 1024; ++i) {
    const std::string v = "c" + std::to_string(i);
    counters += "  int " + v + " = 0;\n  for (int k = 0; k < 2; k++) { " + v + "++; }\n";
  }
  counters += "  delay(10);\n}\n";
  EXPECT_NE(reviewSketchRecord(counters, nullptr).verdict, ReviewVerdict::DoesNotCompile);
  const SketchReview deep = reviewSketchRecord(nested, nullptr);
  EXPECT_TRUE(deep.verdict == ReviewVerdict::DoesNotCompile || !deep.notes.empty()) << reviewText(deep).substr(0, 300);
}

TEST(SketchReviewRecord, ASemicolonAfterAConditionIsNamedNotOneMissing) {
  for (const std::string head : {"if (digitalRead(D2) == HIGH);", "while (digitalRead(D2) == HIGH);"}) {
    const std::string code = sketch("  pinMode(D2, INPUT_PULLUP);\n", "  " + head + "\n  delay(50);\n");
    const SketchReview review = reviewSketchRecord(code, nullptr);
    const std::string text = reviewText(review);
    EXPECT_NE(text.find("The ; right after"), std::string::npos) << text;
    EXPECT_EQ(text.find("is probably missing"), std::string::npos) << text;
    ASSERT_EQ(review.notes.size(), 1u) << text;
    EXPECT_EQ(review.notes[0].line, 6);
  }
}

TEST(SketchReviewRecord, AnUnclosedTextNamesItsQuote) {
  const std::string review = reviewSketch(sketch("  Serial.begin(9600);\n", "  Serial.println(\"Hello);\n  delay(500);\n"), nullptr);
  EXPECT_NE(review.find("double quotes is never closed"), std::string::npos) << review;
  EXPECT_NE(review.find("line 6"), std::string::npos) << review;
}

}  // namespace
}  // namespace vw
