// The review's run: the stand-in board watching what a sketch does with its pins, its serial port and its display.
#include <gtest/gtest.h>

#include "assist/review_input.h"
#include "assist/review_run.h"

namespace vw {
namespace {

TEST(ReviewRun, WatchesEveryPinCallWithTheTimeItCame) {
  const ReviewRun run = runForReview(
      "int level = 250;\nvoid setup() {\n  pinMode(D9, OUTPUT);\n  pinMode(D2, INPUT_PULLUP);\n  pinMode(D13, OUTPUT);\n}\n"
      "void loop() {\n  analogWrite(D9, level);\n  level = level + 10;\n  digitalWrite(D13, HIGH);\n  digitalWrite(D13, LOW);\n"
      "  if (digitalRead(D2) == HIGH) Serial.println(analogRead(A0));\n  delay(100);\n}\n",
      {});
  ASSERT_FALSE(run.error) << *run.error;
  EXPECT_TRUE(run.setupFinished);
  EXPECT_GT(run.loopPasses, 20u);
  const PinUse* fade = run.pin("D9");
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->lowestAnalogWrite, 250);
  EXPECT_GT(fade->highestAnalogWrite, 255);  // the value as the sketch gave it, not as the pin holds it
  const PinUse* led = run.pin("D13");
  ASSERT_NE(led, nullptr);
  EXPECT_GT(led->instantChanges, 0u);  // LOW at once after HIGH, in the same instant
  // A pin pulled up reads HIGH; every other pin reads 0 V.
  EXPECT_TRUE(run.pin("D2")->pulledUp);
  EXPECT_TRUE(run.pin("A0")->analogReads);
  // One line a pass, the last pass still in its delay when the run ends.
  EXPECT_EQ(run.serialLines, run.loopPasses + 1);
  EXPECT_TRUE(run.didSomething());
}

TEST(ReviewRun, WakesWhenADelayEndsAndStartsLoopAgainAtOnceAfterAWait) {
  // 5 ms on, 5 ms off: no stretch of the blink is as long as the window's step.
  const ReviewRun run = runForReview(
      "void setup() { pinMode(D13, OUTPUT); }\nvoid loop() {\n  digitalWrite(D13, HIGH);\n  delay(5);\n  digitalWrite(D13, LOW);\n  delay(5);\n}\n", {});
  const PinUse* led = run.pin("D13");
  ASSERT_NE(led, nullptr);
  EXPECT_GT(led->changes, 10u);
  EXPECT_EQ(led->instantChanges, 0u);
  EXPECT_DOUBLE_EQ(led->longestStretchMs, 5);
}

TEST(ReviewRun, SaysWhatStoppedTheSketchAndWhatItKnows) {
  const ReviewRun endless = runForReview("void setup() {\n  while (true) {\n  }\n}\nvoid loop() {}\n", {});
  ASSERT_TRUE(endless.error);
  EXPECT_TRUE(endless.stoppedInSetup);
  EXPECT_EQ(endless.errorLine, 2);
  const ReviewRun broken = runForReview("void setup() {\n  pinMode(D13, OUTPUT)\n}\n", {});
  ASSERT_TRUE(broken.compileError);
  EXPECT_EQ(broken.compileError->line, 3);
  const ReviewRun names = runForReview("int ledPin = D13;\nvoid setup() { pinMode(ledpin, OUTPUT); }\nvoid loop() { delay(10); }\n", {});
  EXPECT_TRUE(names.stubNames.count("ledpin"));
  EXPECT_TRUE(names.knownNames.count("ledPin"));
  EXPECT_TRUE(names.knownNames.count("Serial.println"));
  EXPECT_EQ(names.numberConstants.at("HIGH"), 1);
  EXPECT_FALSE(names.didSomething());
}

TEST(ReviewRun, PinsReadWhatTheLearnersCircuitHoldsThemAt) {
  // A divider of two equal resistors across 3 V, its middle on A0: 1.5 V, about 465 of 1023.
  const CircuitStudy study = studyCircuit(
      "4 component(s):\n- Battery (id b), value: 3 V, terminals on nodes: n0, n5\n"
      "- Resistor (id r1), value: 10 k\u03A9, terminals on nodes: n5, n6\n- Resistor (id r2), value: 10 k\u03A9, terminals on nodes: n6, n0\n"
      "- ESP32 (Arduino-compatible) (id e), terminals on nodes: A0=n6, D2=n7, GND=n0");
  const ReviewInput in = makeReviewInput(
      "void setup() { Serial.begin(9600); }\nvoid loop() {\n  int v = analogRead(A0);\n  if (v > 400 && v < 530) Serial.println(v);\n  delay(100);\n}\n",
      &study);
  ASSERT_TRUE(in.wiring.known);
  ASSERT_TRUE(in.wiring.volts.count("A0"));
  EXPECT_NEAR(in.wiring.volts.at("A0"), 1.5, 0.01);
  EXPECT_FALSE(in.wiring.volts.count("D2"));  // wired to nothing
  EXPECT_GT(in.run.serialLines, 10u);
}

}  // namespace
}  // namespace vw
