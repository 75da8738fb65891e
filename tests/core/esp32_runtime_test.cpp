// Tests of the ESP32 board runtime: the time model, pins, serial output, recompilation and errors.
#include <gtest/gtest.h>

#include <cmath>

#include "model/catalogue.h"
#include "runtime/esp32_runtime.h"
#include "runtime/sketch_machine.h"

namespace vw {
namespace {

std::optional<double> drive(const Esp32StepResult& r, const std::string& label) {
  for (const auto& [k, v] : r.pinDriveVolts) {
    if (k == label) return v;
  }
  return std::nullopt;
}

// Runs a sketch whose loop prints one value, for one step with the given inputs.
std::vector<std::string> printedInSetup(const std::string& body, PinValues inputs = {}, PinValues pulses = {}) {
  Esp32Runtime board("void setup() {\n" + body + "\n}\nvoid loop() {}\n");
  return board.tick(0, std::move(inputs), std::move(pulses)).serialLog;
}

TEST(Esp32Runtime, DefaultSketchBlinksWithTheClock) {
  Esp32Runtime board(DEFAULT_SKETCH);
  auto first = board.tick(0, {}, {});
  EXPECT_TRUE(first.pinDriveVolts.empty());  // setup only makes D13 an output
  EXPECT_FALSE(first.error);
  // At 100 ms ticks D13 is high for 1000 ms and low for 1000 ms, in turn: the pass that wakes from
  // the second delay begins the next pass in the same step.
  std::vector<std::pair<double, double>> changes;  // time, volts
  std::optional<double> last;
  for (int k = 1; k <= 60; ++k) {
    const double volts = drive(board.tick(k * 100.0, {}, {}), "D13").value_or(-1);
    if (!last || *last != volts) changes.emplace_back(k * 100.0, volts);
    last = volts;
  }
  ASSERT_GE(changes.size(), 5u);
  EXPECT_EQ(changes[0], std::make_pair(100.0, 3.3));
  EXPECT_EQ(changes[1], std::make_pair(1100.0, 0.0));
  EXPECT_EQ(changes[2], std::make_pair(2100.0, 3.3));
  EXPECT_EQ(changes[3], std::make_pair(3100.0, 0.0));
  EXPECT_EQ(changes[4], std::make_pair(4100.0, 3.3));
}

// Which ticks (100 ms apart) the pin is high on, from the first tick after setup to the last.
std::string highTicks(Esp32Runtime& board, const std::string& pin, int ticks) {
  std::string marks;
  board.tick(0, {}, {});  // setup
  for (int k = 1; k <= ticks; ++k) marks += drive(board.tick(k * 100.0, {}, {}), pin).value_or(0) > 0 ? '#' : '.';
  return marks;
}

// A pass that wakes from its delay and returns begins the next pass in the same step, so the delays
// alone set the blink, and a pass without a delay still runs only once a step.
TEST(Esp32Runtime, APassThatWakesFromItsDelayBeginsTheNextInTheSameStep) {
  Esp32Runtime fast(
      "void setup() { pinMode(D2, OUTPUT); }\n"
      "void loop() { digitalWrite(D2, HIGH); delay(200); digitalWrite(D2, LOW); delay(200); }\n");
  EXPECT_EQ(highTicks(fast, "D2", 12), "##..##..##..");
  Esp32Runtime odd("void loop() { digitalWrite(D2, HIGH); delay(250); digitalWrite(D2, LOW); delay(50); }\n");
  EXPECT_EQ(highTicks(odd, "D2", 12), "###.###.###.");  // waits end only on a step

  Esp32Runtime counting("int n = 0;\nvoid loop() { n++; Serial.println(n); }\n");
  counting.tick(0, {}, {});
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(counting.tick(k * 100.0, {}, {}).serialLog, std::vector<std::string>{std::to_string(k)});

  // A pass that begins at the step and returns at once does not begin another: one pass each step.
  Esp32Runtime woken("int n = 0;\nvoid loop() { delay(0); n++; Serial.println(n); }\n");
  woken.tick(0, {}, {});
  EXPECT_TRUE(woken.tick(100, {}, {}).serialLog.empty());  // the first pass waits
  EXPECT_EQ(woken.tick(200, {}, {}).serialLog, std::vector<std::string>{"1"});
  EXPECT_EQ(woken.tick(300, {}, {}).serialLog, std::vector<std::string>{"2"});
}

// Both passes of one step spend one step guard budget.
TEST(Esp32Runtime, ThePassesOfOneStepShareTheStepGuardsBudget) {
  const auto run = [](int each) {
    Esp32Runtime board("void loop() {\n  for (long i = 0; i < " + std::to_string(each) +
                       "; i++) { }\n  delay(1);\n  for (long i = 0; i < " + std::to_string(each) + "; i++) { }\n}\n");
    std::optional<std::string> error;
    for (int k = 0; k <= 3 && !error; ++k) error = board.tick(k * 100.0, {}, {}).error;
    return error;
  };
  EXPECT_FALSE(run(99000));
  EXPECT_EQ(run(101000), std::string(STEP_LIMIT_MESSAGE));
}

TEST(Esp32Runtime, TheClocksReadWholeUnits) {
  Esp32Runtime board("void setup() {}\nvoid loop() { Serial.println(millis()); Serial.println(micros()); delay(100); }");
  board.tick(1000.25, {}, {});
  EXPECT_EQ(board.tick(1100.25, {}, {}).serialLog, (std::vector<std::string>{"100", "100000"}));
  EXPECT_EQ(board.tick(1298.808989, {}, {}).serialLog, (std::vector<std::string>{"298", "298558"}));
}

// The random numbers repeat from run to run, and after the board starts again.
TEST(Esp32Runtime, RandomNumbersRepeat) {
  const std::string code = "void setup() { for (int i = 0; i < 5; i++) Serial.println(random(1000)); }";
  Esp32Runtime one(code), two(code);
  const auto first = one.tick(0, {}, {}).serialLog;
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(two.tick(0, {}, {}).serialLog, first);
  EXPECT_NE(first[0], first[1]);
  one.resetExecutionState();
  EXPECT_EQ(one.tick(100, {}, {}).serialLog, first);
}

TEST(Esp32Runtime, SerialPrinting) {
  const struct {
    const char* body;
    std::vector<std::string> lines;
  } cases[] = {
      {"Serial.begin(115200); Serial.print(\"a\"); Serial.print(1); Serial.println();", {"a1"}},
      {"int x; Serial.println(x);", {""}},
      {"int x; Serial.print(x); Serial.println(\"!\");", {"undefined!"}},
      {"Serial.println(3.14159, 2);", {"3.14159"}},
      {"Serial.println(\"no \\nescape\");", {"no nescape"}},
      {"Serial.print(\"never ends\");", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(printedInSetup(c.body), c.lines) << c.body;
}

TEST(Esp32Runtime, AnalogAndDigitalReads) {
  const struct {
    const char* read;
    PinValues inputs;
    const char* printed;
  } cases[] = {
      {"analogRead(A0)", {{"A0", 1.65}}, "512"},
      {"analogRead(A0)", {{"A0", 4}}, "1023"},
      {"analogRead(A0)", {{"A0", -1}}, "0"},
      {"analogRead(A0)", {}, "0"},
      {"digitalRead(D2)", {{"D2", 1.649}}, "0"},
      {"digitalRead(D2)", {{"D2", 1.65}}, "1"},
      {"digitalRead(2)", {{"D2", 3.3}}, "1"},
      {"pulseIn(D7, HIGH)", {}, "0"},
  };
  for (const auto& c : cases) {
    const std::string body = std::string("pinMode(D2, INPUT_PULLUP); Serial.println(") + c.read + ");";
    EXPECT_EQ(printedInSetup(body, c.inputs), std::vector<std::string>{c.printed}) << c.read;
  }
  EXPECT_EQ(printedInSetup("Serial.println(pulseIn(D7, HIGH));", {}, {{"D7", 1160}}),
            std::vector<std::string>{"1160"});
}

TEST(Esp32Runtime, PinDrives) {
  const struct {
    const char* body;
    PinValues drives;
  } cases[] = {
      {"digitalWrite(13, HIGH);", {{"D13", 3.3}}},
      {"analogWrite(D5, 300);", {{"D5", 3.3}}},
      {"analogWrite(D5, -4);", {{"D5", 0}}},
      {"digitalWrite(D13, HIGH); pinMode(D13, INPUT);", {}},
      {"digitalWrite(D13, HIGH); pinMode(D13, INPUT); digitalWrite(D13, LOW);", {{"D13", 0}}},
      {"pinMode(D4, OUTPUT);", {}},
      {"digitalWrite(\"D25\", 1); digitalWrite(A0, \"yes\");", {{"D25", 3.3}, {"A0", 3.3}}},
  };
  for (const auto& c : cases) {
    Esp32Runtime board(std::string("void setup() {") + c.body + "}\nvoid loop() {}\n");
    EXPECT_EQ(board.tick(0, {}, {}).pinDriveVolts, c.drives) << c.body;
  }
  Esp32Runtime half("void setup() { analogWrite(D5, 128); }");
  EXPECT_NEAR(*drive(half.tick(0, {}, {}), "D5"), 1.656, 1e-3);
  // A value that is no number passes the clamp as not-a-number.
  Esp32Runtime nan("void setup() { analogWrite(D5, sqrt(-1)); }");
  EXPECT_TRUE(std::isnan(*drive(nan.tick(0, {}, {}), "D5")));
}

// Writes to ever new labels stop at a bound, so that no write, and no step's copy of the drives,
// grows slower with them; the board's own pins keep their drives.
TEST(Esp32Runtime, DrivenLabelsAreBounded) {
  Esp32Runtime board(
      "long n = 0;\n"
      "void loop() { digitalWrite(D13, HIGH); for (int i = 0; i < 100; i++) { digitalWrite(\"P\" + n, 1); n++; } delay(1); }\n");
  board.tick(0, {}, {});
  Esp32StepResult r;
  for (int k = 1; k <= 6; ++k) r = board.tick(k * 100.0, {}, {});
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.pinDriveVolts.size(), MAX_DRIVEN_PINS);
  EXPECT_EQ(drive(r, "D13"), 3.3);
  EXPECT_EQ(drive(r, "P62"), 3.3);
  EXPECT_FALSE(drive(r, "P63"));
}

TEST(Esp32Runtime, MillisIsConstantWithinAStep) {
  Esp32Runtime twice("void setup() {}\nvoid loop() { Serial.println(millis() == millis()); Serial.println(millis()); }");
  twice.tick(1000, {}, {});
  // Whole milliseconds, as on the board, whatever fraction the clock's time stamp has.
  EXPECT_EQ(twice.tick(1250.5, {}, {}).serialLog, (std::vector<std::string>{"true", "250"}));

  Esp32Runtime spin("void setup() { while (millis() < 5000) {} }");
  auto r = spin.tick(0, {}, {});
  ASSERT_TRUE(r.error);
  EXPECT_EQ(*r.error, "Step limit exceeded inside a loop with no delay() \u2014 check for an infinite loop.");
  EXPECT_EQ(spin.tick(100, {}, {}).error, r.error);  // stopped for good
}

// A tight display loop, a common beginner mistake, stops within its first step at the display call
// that spends the step guard's budget, having drawn and published as far as it got.
TEST(Esp32Runtime, DisplayLoopStopsAtTheCallThatSpendsTheBudget) {
  Esp32Runtime board(
      "void loop() {\n"
      "  for (long i = 0; i < 10000000; i++) {\n"
      "    display.println(\"hello\");\n"
      "    display.display();\n"
      "  }\n"
      "}\n");
  board.tick(0, {}, {});
  const Esp32StepResult r = board.tick(100, {}, {});
  ASSERT_TRUE(r.error);
  EXPECT_EQ(*r.error, STEP_LIMIT_MESSAGE);
  ASSERT_TRUE(r.errorLine);
  EXPECT_TRUE(*r.errorLine == 3 || *r.errorLine == 4) << *r.errorLine;
  EXPECT_LE(board.lastResumeSteps(), MAX_STEPS + 1000);  // one call past the budget at most
  const auto shown = board.getOledFramebuffer()->textCommands.size();
  EXPECT_GT(shown, 0u);
  EXPECT_LT(shown, 4000u);  // far fewer passes than the 200000 entries a plain loop may make
}

TEST(Esp32Runtime, DelayInSetupEndsOnTheClockGrid) {
  Esp32Runtime board("void setup() { delay(500); Serial.println(\"setup done\"); }\n"
                     "void loop() { Serial.println(\"loop\"); }");
  std::vector<std::pair<double, std::string>> seen;
  for (int k = 0; k < 9; ++k) {
    for (auto& line : board.tick(1000 + k * 100.0, {}, {}).serialLog) seen.emplace_back(k * 100.0, line);
  }
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(500.0, std::string("setup done")));
  EXPECT_EQ(seen[1], std::make_pair(600.0, std::string("loop")));
}

TEST(Esp32Runtime, EditingTheTextRestartsButKeepsLogAndDisplay) {
  Esp32Runtime board("void setup() { display.fillRect(0, 0, 4, 4, 1); display.display(); digitalWrite(D2, 1); "
                     "int x = undefinedCall(); x.boom(); }\nvoid loop() {}");
  auto stopped = board.tick(0, {}, {});
  EXPECT_TRUE(stopped.error);
  EXPECT_EQ(stopped.pinDriveVolts, (PinValues{{"D2", 3.3}}));  // drives stay after the error
  EXPECT_EQ(board.getOledFramebuffer()->litPixels(), 16);

  board.setCode("void setup() { Serial.println(\"again\"); }");
  auto restarted = board.tick(100, {}, {});
  EXPECT_FALSE(restarted.error);
  EXPECT_EQ(restarted.serialLog, std::vector<std::string>{"again"});
  EXPECT_TRUE(restarted.pinDriveVolts.empty());

  board.setCode("void setup( {");
  auto broken = board.tick(200, {}, {});
  ASSERT_TRUE(broken.error);
  EXPECT_EQ(broken.error->rfind("Line 1: ", 0), 0u) << *broken.error;
  EXPECT_TRUE(broken.pinDriveVolts.empty());
  EXPECT_EQ(board.getOledFramebuffer()->litPixels(), 16);  // the last frame stays on the display
}

TEST(Esp32Runtime, NoticesAndFailingInitializers) {
  Esp32Runtime board("int b = foo();\nint a = Serial.available();\nvoid setup() {}");
  const std::string notice = "[sim] 'foo' is not simulated \u2014 calls are no-ops.";
  for (int k = 0; k < 3; ++k) {
    if (k > 0) board.setCode(board.code());  // as every later step does
    auto r = board.tick(k * 100.0, {}, {});
    EXPECT_TRUE(r.error);
    // Every step compiles again, so the initializer's notice comes again too.
    EXPECT_EQ(r.serialLog, std::vector<std::string>{notice});
  }

  Esp32Runtime builtin("void setup() { pinMode(LED_BUILTIN, OUTPUT); digitalWrite(LED_BUILTIN, HIGH); }");
  auto r = builtin.tick(0, {}, {});
  EXPECT_EQ(r.serialLog, std::vector<std::string>{"[sim] 'LED_BUILTIN' is not simulated \u2014 calls are no-ops."});
  EXPECT_EQ(r.pinDriveVolts, (PinValues{{"undefined", 3.3}}));
}

TEST(Esp32Runtime, KeepsTheLast200LinesOfAStep) {
  Esp32Runtime board("void setup() { for (int i = 0; i < 300; i++) { Serial.println(i); } }");
  auto r = board.tick(0, {}, {});
  ASSERT_EQ(r.serialLog.size(), 200u);
  EXPECT_EQ(r.serialLog.front(), "100");
  EXPECT_EQ(r.serialLog.back(), "299");
}

TEST(Esp32Runtime, DisplayDrawsIntoTheDraftUntilPublished) {
  Esp32Runtime board("void setup() {\n"
                     "  display.setTextSize(2); display.print(\"Hi\"); display.println(1);\n"
                     "  display.drawPixel(127, 63, SSD1306_WHITE);\n"
                     "}\n"
                     "void loop() { display.display(); display.fillScreen(SSD1306_BLACK); }\n");
  board.tick(0, {}, {});
  EXPECT_EQ(board.getOledFramebuffer()->litPixels(), 0);  // nothing published yet
  board.tick(100, {}, {});
  const OledFramebufferPtr shown = board.getOledFramebuffer();
  EXPECT_EQ(shown->pixels[8191], 1);
  ASSERT_EQ(shown->textCommands.size(), 2u);
  EXPECT_EQ(shown->textCommands[1].x, 24);
  board.tick(200, {}, {});
  EXPECT_EQ(shown->pixels[8191], 1);  // a published frame never changes
  EXPECT_EQ(board.getOledFramebuffer()->litPixels(), 0);
  EXPECT_EQ(board.getOledFramebuffer()->textCommands.size(), 2u);  // fillScreen keeps text

  Esp32Runtime missing("void setup() { display.fillCircle(1, 2, 3, 1); }");
  EXPECT_TRUE(missing.tick(0, {}, {}).error);
}

}  // namespace
}  // namespace vw

namespace vw {
namespace {

TEST(Esp32Runtime, SerialLinesAreCutToABoundAndMarked) {
  // 8192 characters by doubling, printed whole, in three parts, and as two-byte characters.
  const std::string doubling = "String s = \"x\"; for (int i = 0; i < 13; i++) { s += s; }\n";
  const std::vector<std::string> lines =
      printedInSetup(doubling + "Serial.println(s); Serial.print(s); Serial.print(s); Serial.println(\"!\");"
                                "Serial.println(\"short\");"
                                "String e = \"\u00e9\"; for (int i = 0; i < 12; i++) { e += e; } Serial.println(e);");
  ASSERT_EQ(lines.size(), 4u);
  const std::string cut = std::string(SERIAL_LINE_MAX_BYTES, 'x') + "\u2026";
  EXPECT_EQ(lines[0], cut);
  EXPECT_EQ(lines[1], cut);  // the open line stops growing, and println still ends it
  EXPECT_EQ(lines[2], "short");
  std::string twoByte;
  while (twoByte.size() + 2 <= SERIAL_LINE_MAX_BYTES) twoByte += "\u00e9";
  EXPECT_EQ(lines[3], twoByte + "\u2026");  // never half a character
}

TEST(Esp32Runtime, DisplayTextStaysBoundedInBytes) {
  // A 64 KiB text printed 100 times a pass, never cleared: only the newest texts stay.
  Esp32Runtime board(
      "String s = \"y\";\nvoid setup() { for (int i = 0; i < 16; i++) { s += s; } }\n"
      "void loop() { for (int i = 0; i < 100; i++) { display.print(s); } display.display(); }");
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(board.tick(k * 10.0, {}, {}).error);
  const OledFramebuffer& frame = *board.getOledFramebuffer();
  size_t bytes = 0;
  for (const OledTextCommand& command : frame.textCommands) bytes += command.text.size();
  ASSERT_FALSE(frame.textCommands.empty());
  EXPECT_LE(bytes, OLED_MAX_TEXT_BYTES);
  EXPECT_EQ(bytes, frame.textBytes);
}

TEST(Esp32Runtime, ErrorsKnowTheirLine) {
  struct Case {
    const char* code;
    std::optional<int> line;
  };
  const Case cases[] = {
      {"void setup() {\n  int x;\n  x.boom();\n}", 3},                        // runtime error in setup
      {"int f() {\n  return null.x;\n}\nvoid setup() {\n  f();\n}", 2},      // inside the called function
      {"void setup() {}\nvoid loop() {\n  int y = 1;\n  y = ;\n}", 4},         // syntax error
      {"int a = 1;\n\nint b = Serial.available();\nvoid setup() {}", 3},       // top-level initializer
      {"void setup() {}", std::nullopt},                                          // no error
  };
  for (const Case& c : cases) {
    Esp32Runtime board(c.code);
    const Esp32StepResult r = board.tick(0, {}, {});
    EXPECT_EQ(r.error.has_value(), c.line.has_value()) << c.code;
    EXPECT_EQ(board.errorLine(), c.line) << c.code;
    EXPECT_EQ(r.errorLine, c.line) << c.code;
  }
}

TEST(Esp32Runtime, CountingTheRepeatsOfALoopGivesTheSameOutcomeAsRunningThem) {
  // Each sketch, stepped with repeats counted and with every round run, ends the same: the same
  // error at the same line, the same drives, serial lines and display.
  const std::vector<std::string> sketches = {
      "void setup() {\n  pinMode(D13, OUTPUT);\n  while (true) {\n    digitalWrite(D13, HIGH);\n  }\n}\nvoid loop() {}\n",
      // Rounds of several loop-body entries: the limit falls inside one of them.
      "void setup() {}\nvoid loop() {\n  while (true) {\n    for (int i = 0; i < 7; i++) {\n      analogWrite(D5, i);\n    }\n  }\n}\n",
      // The same line printed again and again fills the kept lines.
      "void setup() { Serial.begin(9600); }\nvoid loop() {\n  while (1) {\n    Serial.println(\"x\");\n  }\n}\n",
      // A count that never repeats: every round runs.
      "int n = 0;\nvoid setup() {}\nvoid loop() {\n  while (true) {\n    n = n + 1;\n  }\n}\n",
      // Calls and texts made in every round count towards their limits too.
      "int f(int x) { return x; }\nvoid setup() {}\nvoid loop() {\n  while (true) {\n    String s = \"a\" + \"b\";\n    f(1);\n  }\n}\n",
      // Loops that end or wait are not touched.
      "void setup() {}\nvoid loop() {\n  for (int i = 0; i < 5000; i++) {\n    digitalWrite(D2, i % 2);\n  }\n  delay(100);\n}\n",
  };
  for (const auto& code : sketches) {
    Esp32Runtime counted(code), run(code);
    counted.setSkipRepeats(true);
    for (double now = 0; now <= 300; now += 100) {
      const auto a = counted.tick(now, {}, {}), b = run.tick(now, {}, {});
      EXPECT_EQ(a.error, b.error) << code;
      EXPECT_EQ(a.errorLine, b.errorLine) << code;
      EXPECT_EQ(a.pinDriveVolts, b.pinDriveVolts) << code;
      EXPECT_EQ(a.serialLog, b.serialLog) << code;
      EXPECT_EQ(*counted.getOledFramebuffer(), *run.getOledFramebuffer()) << code;
    }
  }
}

}  // namespace
}  // namespace vw
