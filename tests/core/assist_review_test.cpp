// The sketch review: what the board's runtime says when the sketch runs, and the beginner checks, each at its line.
#include <gtest/gtest.h>

#include "assist/sketch_review.h"
#include "model/catalogue.h"

namespace vw {
namespace {

// Runs reviewSketch on small sketches and searches the text it returns for phrases that must or
// must not appear. Each ReviewCase row becomes a named test through SketchReviewCases; the
// separate tests further down cover very long input, errors that appear only at run time, and the
// wiring report given when a circuit study is passed in. Only fragments are compared, so the
// wording around them is free, but the line numbers inside them are exact and count from 1.
struct ReviewCase {
  std::string name;
  std::string code;
  std::vector<std::string> mustContain;
  std::vector<std::string> mustNotContain;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReviewCase. A failing row is then shown by its name instead of a dump of the struct.
void PrintTo(const ReviewCase& c, std::ostream* os) { *os << c.name; }

class SketchReviewCases : public testing::TestWithParam<ReviewCase> {};

TEST_P(SketchReviewCases, SaysWhatTheRuntimeSaysAndTheMistakeAtItsLine) {
  const ReviewCase& c = GetParam();
  // No circuit is passed here, so these rows depend on the sketch alone.
  const std::string review = reviewSketch(c.code, nullptr);
  for (const auto& part : c.mustContain) EXPECT_NE(review.find(part), std::string::npos) << part << "\n" << review;
  for (const auto& part : c.mustNotContain) EXPECT_EQ(review.find(part), std::string::npos) << part << "\n" << review;
}

const std::string BLINK_LOOP = "void loop() {\n  digitalWrite(D13, HIGH);\n  delay(500);\n  digitalWrite(D13, LOW);\n  delay(500);\n}\n";

INSTANTIATE_TEST_SUITE_P(
    Found, SketchReviewCases,
    testing::Values(
        ReviewCase{"AssignmentInCondition",
                   "int count = 0;\nvoid setup() { pinMode(D13, OUTPUT); }\nvoid loop() {\n  count++;\n  if (count = 10) {\n"
                   "    digitalWrite(D13, HIGH);\n  }\n  delay(100);\n}\n",
                   {"Line 5: if (count = 10) sets count to 10", "if (count == 10)"},
                   {"Nice work"}},
        ReviewCase{"ComparisonsAreNotAssignments",
                   "int count = 0;\nvoid setup() { pinMode(D13, OUTPUT); }\nvoid loop() {\n  count++;\n"
                   "  if (count == 10 || count <= 2 || count != 4) {\n    digitalWrite(D13, HIGH);\n  }\n  delay(100);\n}\n",
                   {"Nice work"},
                   {"instead of comparing"}},
        ReviewCase{"PinTheBoardLacks",
                   "void setup() { pinMode(D40, OUTPUT); }\nvoid loop() {\n  digitalWrite(D40, HIGH);\n  delay(500);\n}\n",
                   {"Line 1: D40 isn't a pin of this ESP32 board", "D0 to D13"},
                   {"Nice work", "D40 isn't declared", "Add pinMode"}},
        ReviewCase{"PinNumberTheBoardLacks",
                   "void setup() { pinMode(40, OUTPUT); }\nvoid loop() {\n  digitalWrite(40, HIGH);\n  delay(500);\n}\n",
                   {"Line 1: D40 isn't a pin"},
                   {"Nice work"}},
        ReviewCase{"EndlessLoopInSetup",
                   "void setup() {\n  pinMode(D13, OUTPUT);\n  while (true) {\n    digitalWrite(D13, HIGH);\n  }\n}\n" + BLINK_LOOP,
                   {"stops right away", "Line 3", "Step limit exceeded inside a loop with no delay()",
                    "setup() never finishes", "Add a delay(...)"},
                   {"Nice work"}},
        ReviewCase{"PinUsedBeforePinMode",
                   "void setup() {}\n" + BLINK_LOOP,
                   {"Line 3: digitalWrite on D13 before any pinMode(D13, OUTPUT)"},
                   {"Nice work"}},
        ReviewCase{"PinModeAfterUse",
                   "void setup() {\n  digitalWrite(D13, HIGH);\n  pinMode(D13, OUTPUT);\n}\n" + BLINK_LOOP,
                   {"Line 2: digitalWrite on D13 before any pinMode"},
                   {}},
        ReviewCase{"UndeclaredPinName",
                   "void setup() { pinMode(ledPin, OUTPUT); }\nvoid loop() {\n  digitalWrite(ledPin, HIGH);\n  delay(500);\n}\n",
                   {"Line 1: ledPin isn't declared", "const int ledPin = D13;"},
                   {"Add pinMode(ledPin, OUTPUT)", "Nice work"}},
        ReviewCase{"MisspeltName",
                   "const int ledPin = D13;\nvoid setup() { pinMode(ledPin, OUTPUT); }\nvoid loop() {\n"
                   "  digitalWrite(ledpin, HIGH);\n  delay(500);\n}\n",
                   {"Line 4: ledpin isn't declared", "Did you mean ledPin?"},
                   {"Add pinMode", "Nice work"}},
        ReviewCase{"MisspeltFunction",
                   "void setup() { pinMode(D13, OUTPUT); }\nvoid loop() {\n  digitalWrit(D13, HIGH);\n  delay(500);\n}\n",
                   {"Line 3: digitalWrit(...) isn't a function", "did you mean digitalWrite?"},
                   {"Nice work"}},
        ReviewCase{"LibraryObjectsAreNotUndeclared",
                   "TextLcd lcd(12, 11, 5, 4, 3, 2);\nMotor m;\nvoid setup() { lcd.begin(16, 2); m.run(); }\nvoid loop() { delay(10); }\n",
                   {},
                   {"isn't declared"}},
        ReviewCase{"SerialBeforeBegin",
                   "void setup() {\n  Serial.println(\"hi\");\n  Serial.begin(115200);\n}\nvoid loop() { delay(10); }\n",
                   {"Line 2: Serial.println is used before Serial.begin"},
                   {"Nice work"}},
        ReviewCase{"SerialWithoutBegin",
                   "void setup() {}\nvoid loop() {\n  Serial.println(millis());\n  delay(10);\n}\n",
                   {"Line 3: Serial.println is used without Serial.begin"},
                   {}},
        ReviewCase{"SerialAfterBeginInSetup",
                   "void loop() {\n  Serial.println(millis());\n  delay(10);\n}\nvoid setup() { Serial.begin(9600); }\n",
                   {"Nice work"},
                   {"Serial.begin"}},
        ReviewCase{"AnalogWriteOutOfRange",
                   "void setup() { pinMode(D9, OUTPUT); }\nvoid loop() {\n  analogWrite(D9, 300);\n  delay(10);\n}\n",
                   {"Line 3: analogWrite takes a value from 0 to 255, not 300"},
                   {"Nice work"}},
        ReviewCase{"UnclosedBraceAtTheFunctionItLeavesOpen",
                   "void setup() {\n  pinMode(D13, OUTPUT);\n\n" + BLINK_LOOP,
                   {"Line 1: setup() is never closed", "before loop() starts on line 4"},
                   {"nested function", "Look closely", "Line 9"}},
        ReviewCase{"UnclosedBraceAtTheEnd",
                   "void setup() {\n  pinMode(D13, OUTPUT);\n}\nvoid loop() {\n  digitalWrite(D13, HIGH);\n  delay(500);\n",
                   {"Line 4: loop() is never closed", "add a } at the end of loop()"},
                   {"Nice work"}},
        ReviewCase{"TheBlinkExample", std::string(DEFAULT_SKETCH),
                   {"ran for 3 s on a stand-in board without an error", "Nice work"},
                   {"Line"}}),
    [](const testing::TestParamInfo<ReviewCase>& info) { return info.param.name; });

TEST(SketchReview, GarbledOrLongSketchesCostTimeInProportion) {
  // Heads that never close, inside a function left open, and thousands of undeclared names each
  // close to many declared ones: every one is read once, not compared with all the others.
  std::string open = "void setup() {\n";
  while (open.size() < 200 * 1024) open += "  int a(;\n";
  // Each added line is 10 characters long, so filling 200 KiB takes 20,479 unclosed heads. The
  // answer only has to say that the sketch doesn't compile.
  EXPECT_NE(reviewSketch(open, nullptr).find("doesn't compile"), std::string::npos);
  std::string names = "void setup() {}\nvoid loop() {\n  delay(1);\n";
  // The count ends this loop, not the size: 6000 lines of at most 29 characters come to about
  // 172,000, below the 204,800 limit. Each line declares one name and reads another that differs
  // from it by a single letter.
  for (int i = 0; i < 6000 && names.size() < 200 * 1024; ++i) {
    names += "  int value" + std::to_string(i) + " = valve" + std::to_string(i) + ";\n";
  }
  names += "}\n";
  const std::string review = reviewSketch(names, nullptr);
  // valve0 is undeclared and one letter away from value0, so that is the name to suggest. The
  // failure message is cut to 400 characters because the review of so many names can be long.
  EXPECT_NE(review.find("Did you mean value0?"), std::string::npos) << review.substr(0, 400);
  EXPECT_NE(review.find("more)"), std::string::npos);
}

TEST(SketchReview, RuntimeErrorsAreNeverPraised) {
  // Calling a function without end fails at run time only.
  const std::string review =
      reviewSketch("int f(int n) { return f(n + 1); }\nvoid setup() {\n  f(1);\n}\nvoid loop() { delay(10); }\n", nullptr);
  EXPECT_NE(review.find("when it runs on the board it stops"), std::string::npos) << review;
  // This sketch compiles, so compiling alone must not be enough to earn praise.
  EXPECT_EQ(review.find("Nice work"), std::string::npos) << review;
}

TEST(SketchReview, SaysWhichPinsTheSketchUsesAreWired) {
  // The study is made from summary text written by hand, which fixes the node names. D13 is on n1
  // and no other terminal is, so the pin counts as unwired; the second summary adds a resistor
  // between n1 and n2 and so wires it.
  const CircuitStudy board = studyCircuit(
      "1 component(s):\n- ESP32 (Arduino-compatible) (id e), terminals on nodes: D4=n0, D13=n1, GND=n2");
  // Passing a study instead of nullptr is what lets the review speak about wiring. The sketch is
  // the same for both boards, so any difference in the answers comes from the circuit.
  const std::string review = reviewSketch("void setup() { pinMode(D13, OUTPUT); }\n" + BLINK_LOOP, &board);
  EXPECT_NE(review.find("D13 is written but nothing is wired to it"), std::string::npos) << review;
  const CircuitStudy wired = studyCircuit(
      "2 component(s):\n- ESP32 (Arduino-compatible) (id e), terminals on nodes: D13=n1, GND=n2\n"
      "- Resistor (id r), value: 220 \u03A9, terminals on nodes: n1, n2");
  const std::string good = reviewSketch("void setup() { pinMode(D13, OUTPUT); }\n" + BLINK_LOOP, &wired);
  // The newline inside the expected text fixes the order too: the praise ends its line and the
  // wiring sentence comes directly after it.
  EXPECT_NE(good.find("Nice work!\nOn the board, the sketch's D13 is wired."), std::string::npos) << good;
}

}  // namespace
}  // namespace vw
