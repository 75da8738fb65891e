// Tests of the co-simulation step: drives, inputs one step late, display binding, echoes, RGB LEDs and runtimes.
#include <gtest/gtest.h>

#include "circuit_fixture.h"
#include "model/catalogue.h"
#include "analysis/netlist.h"
#include "runtime/cosim_step.h"

namespace vw {
namespace {

using test::CircuitBuilder;

// Board 0 with a sketch; its pins are wired by label.
CircuitBuilder boardWith(const std::string& code) {
  CircuitBuilder b;
  // The sketch must be set before another part is added, because set() writes to the part added
  // last. The board becomes component 0, the index that the tests' wiring relies on.
  b.add("esp32", "board").set("code", code);
  return b;
}

size_t pin(const std::string& label) {
  // A label's place here is its terminal index on the esp32 part, so D13 gives 13 and GND gives
  // 27. The order must match the part's terminals, or tests would wire other pins than they name.
  static const char* LABELS[] = {"D0",  "D1",  "D2",  "D3",  "D4",  "D5", "D6", "D7", "D8", "D9",
                                 "D10", "D11", "D12", "D13", "SCL", "SDA", "A0", "A1", "A2", "A3",
                                 "A4",  "A5",  "A6",  "A7",  "VIN", "5V", "3V3", "GND", "RST", "AREF"};
  for (size_t i = 0; i < std::size(LABELS); ++i) {
    if (label == LABELS[i]) return i;
  }
  throw std::runtime_error("no pin " + label);
}

std::vector<std::string> serialOf(const StepResult& step, const std::string& board = "board") {
  const auto* lines = step.newSerialLines->find(board);
  return lines ? *lines : std::vector<std::string>{};
}

TEST(CoSimulation, DefaultSketchBlinksTheLed) {
  CircuitBuilder b = boardWith(DEFAULT_SKETCH);
  b.add("resistor", "r").add("led", "led");
  b.wire(0, pin("D13"), 1, 0).wire(1, 1, 2, 0).wire(2, 1, 0, pin("GND"));
  const Circuit c = b.build();
  CoSimulation cosim;
  std::vector<bool> lit;
  for (int k = 0; k < 45; ++k) {
    const StepResult step = cosim.stepCircuit("c", c, k * 100.0);
    // Before D13 is first driven, nothing powers the LED: it carries nothing.
    ASSERT_TRUE(step.solveResult->converged) << k;
    lit.push_back(k > 0 && *step.solveResult->branchCurrent("led") > 0.001);
    EXPECT_EQ(*step.esp32Errors->find("board"), std::nullopt);
    EXPECT_EQ(*step.esp32ErrorLines->find("board"), std::nullopt);
  }
  EXPECT_FALSE(lit[0]);
  for (int k = 1; k <= 10; ++k) EXPECT_TRUE(lit[static_cast<size_t>(k)]) << k;
  for (int k = 11; k <= 20; ++k) EXPECT_FALSE(lit[static_cast<size_t>(k)]) << k;
  for (int k = 21; k <= 30; ++k) EXPECT_TRUE(lit[static_cast<size_t>(k)]) << k;
  EXPECT_FALSE(lit[31]);
}

TEST(CoSimulation, InputsLagOneStepAndKeepTheLastConvergedVoltages) {
  const std::string code = "void loop() { Serial.println(digitalRead(D2)); }";
  // Battery + -> pushbutton -> D2, pull-down from D2 to GND, battery - on GND.
  const auto circuit = [&](bool closed, bool pullDown, bool shorted = false) {
    CircuitBuilder b = boardWith(code);
    // Indexes follow the order of add: 0 board, 1 battery, 2 pushbutton, then the pull-down if
    // there is one. The shorted battery comes last, at 4 with a pull-down and at 3 without.
    b.add("battery").set("voltage", 3.3).add("pushbutton").set("closed", closed);
    b.wire(1, 1, 2, 0).wire(2, 1, 0, pin("D2")).wire(1, 0, 0, pin("GND"));
    if (pullDown) b.add("resistor").set("resistance", 10000.0).wire(3, 0, 0, pin("D2")).wire(3, 1, 0, pin("GND"));
    const size_t next = pullDown ? 4 : 3;
    // Both terminals of this battery share one node, which cannot differ from itself by the
    // battery's voltage, so the whole solve fails.
    if (shorted) b.add("battery").wire(next, 0, next, 1);
    return b.build();
  };
  // Component and terminal ids change with every build; keep one document per state.
  CoSimulation cosim;
  const Circuit pressed = circuit(true, true);
  cosim.stepCircuit("c", pressed, 0);  // setup
  // The loop first runs here and reads D2 from the voltages solved at time 0.
  EXPECT_EQ(serialOf(cosim.stepCircuit("c", pressed, 100)), std::vector<std::string>{"1"});

  CoSimulation failing;
  const Circuit closed = circuit(true, false);
  const Circuit shorted = circuit(true, false, true);
  // The closed button's solve is read one step later, and the failing solves
  // that follow (a battery shorted beside it) leave that reading in place.
  failing.stepCircuit("c", closed, 0);
  EXPECT_EQ(serialOf(failing.stepCircuit("c", closed, 100)), std::vector<std::string>{"1"});
  const StepResult failed = failing.stepCircuit("c", shorted, 200);
  EXPECT_FALSE(failed.solveResult->converged);
  // The solve at 200 did not converge, so this 1 comes from the voltages solved at 100.
  EXPECT_EQ(serialOf(failing.stepCircuit("c", shorted, 300)), std::vector<std::string>{"1"});

  // Released with no pull-down, the input has no source behind it: it reads 0 V.
  CoSimulation released;
  const Circuit open = circuit(false, false);
  released.stepCircuit("c", open, 0);
  EXPECT_TRUE(released.stepCircuit("c", open, 100).solveResult->converged);
  EXPECT_EQ(serialOf(released.stepCircuit("c", open, 200)), std::vector<std::string>{"0"});
}

// A pin set to INPUT_PULLUP is pulled up to 3.3 V through the board's 45 kΩ: a button from the pin
// to GND reads HIGH open and LOW pressed, and a pin wired to nothing reads HIGH; without the
// pull-up an unwired input reads 0.
TEST(CoSimulation, InputPullUpPullsThePinUpThroughTheBoardsResistance) {
  const auto reads = [](const std::string& mode, std::optional<bool> button) {
    CircuitBuilder b = boardWith("void setup() { pinMode(D2, " + mode + "); }\nvoid loop() { Serial.println(digitalRead(D2)); }");
    if (button) b.add("pushbutton", "button").set("closed", *button).wire(1, 0, 0, pin("D2")).wire(1, 1, 0, pin("GND"));
    const Circuit c = b.build();
    CoSimulation cosim;
    cosim.stepCircuit("c", c, 0);
    std::vector<std::string> lines;
    for (int k = 1; k <= 2; ++k) {
      const StepResult step = cosim.stepCircuit("c", c, k * 100.0);
      EXPECT_TRUE(step.solveResult->converged);
      for (const auto& line : serialOf(step)) lines.push_back(line);
    }
    return lines;
  };
  const std::vector<std::string> high{"1", "1"}, low{"0", "0"};
  EXPECT_EQ(reads("INPUT_PULLUP", false), high);
  EXPECT_EQ(reads("INPUT_PULLUP", true), low);
  EXPECT_EQ(reads("INPUT_PULLUP", std::nullopt), high);
  EXPECT_EQ(reads("INPUT", std::nullopt), low);
  EXPECT_EQ(reads("INPUT", false), low);

  // The pull-up is a resistance, not a source that holds the pin: an LED to GND draws only the
  // little current it lets through, and a pin set back to OUTPUT loses it.
  CircuitBuilder b = boardWith("void setup() { pinMode(D2, INPUT_PULLUP); }\nvoid loop() { }");
  b.add("led", "led").wire(0, pin("D2"), 1, 0).wire(1, 1, 0, pin("GND"));
  const Circuit withLed = b.build();
  CoSimulation cosim;
  const StepResult step = cosim.stepCircuit("c", withLed, 0);
  ASSERT_TRUE(step.solveResult->converged);
  const double amps = step.solveResult->branchCurrent("led").value_or(0);
  EXPECT_GT(amps, 1e-6);
  EXPECT_LT(amps, (LOGIC_HIGH_VOLTS) / PULL_UP_OHMS);
  // Pulled, not driven: only the board's supply pins are held.
  EXPECT_EQ(step.solveResult->drivenTerminalIds.size(), std::size(BOARD_SUPPLY_PINS));
}

TEST(CoSimulation, DisplaysBindBySclAndSda) {
  const std::string draw = "void setup() { display.drawPixel(0, 0, 1); display.display(); }";
  const std::string drawMore = "void setup() { display.fillRect(0, 0, 2, 2, 1); display.display(); }";
  const struct {
    const char* name;
    bool crossed;
    bool secondBoard;
    int litPixels;  // -1: not bound
  } cases[] = {{"straight", false, false, 1}, {"crossed", true, false, -1}, {"two boards", false, true, 4}};
  for (const auto& c : cases) {
    CircuitBuilder b = boardWith(draw);
    b.add("oled96", "oled");
    b.wire(0, pin("SCL"), 1, c.crossed ? 3 : 2).wire(0, pin("SDA"), 1, c.crossed ? 2 : 3);
    b.wire(0, pin("GND"), 1, 0).wire(0, pin("3V3"), 1, 1);  // its supply
    if (c.secondBoard) {
      b.add("esp32", "board2").set("code", drawMore);
      b.wire(2, pin("SCL"), 1, 2).wire(2, pin("SDA"), 1, 3);
    }
    CoSimulation cosim;
    const StepResult step = cosim.stepCircuit("c", b.build(), 0);
    const auto* frame = step.oledFramebuffers->find("oled");
    if (c.litPixels < 0) {
      EXPECT_EQ(frame, nullptr) << c.name;
    } else {
      ASSERT_NE(frame, nullptr) << c.name;
      EXPECT_EQ((*frame)->litPixels(), c.litPixels) << c.name;
    }
  }
}

TEST(CoSimulation, UltrasonicEchoOnTheSharedNet) {
  const std::string code = "void loop() { Serial.println(pulseIn(D7, HIGH)); }";
  for (bool wired : {true, false}) {
    CircuitBuilder b = boardWith(code);
    b.add("ultrasonic", "sensor").wire(1, 0, 0, pin("5V")).wire(1, 3, 0, pin("GND"));  // its supply
    if (wired) b.wire(1, 2, 0, pin("D7"));  // ECHO
    CoSimulation cosim;
    const Circuit c = b.build();
    cosim.stepCircuit("c", c, 0);
    for (int k = 1; k < 4; ++k) {
      EXPECT_EQ(serialOf(cosim.stepCircuit("c", c, k * 100.0)), std::vector<std::string>{wired ? "1160" : "0"});
    }
  }
}

TEST(CoSimulation, RgbLedChannelsFollowTheSolve) {
  // A channel is its voltage over 3.3, held between 0 and 1: 1.65 gives 0.5, 5 would give about
  // 1.52 and is cut to 1, and -2 is raised to 0. A red of -1 marks the case where no entry is
  // expected.
  const struct {
    double volts;
    double red;
    bool withBoard;
  } cases[] = {{1.65, 0.5, true}, {5, 1, true}, {-2, 0, true}, {1.65, -1, false}};
  for (const auto& c : cases) {
    CircuitBuilder b;
    b.add("rgbled", "rgb").add("battery").set("voltage", c.volts).add("resistor");
    b.wire(1, 1, 0, 1).wire(1, 0, 0, 0).wire(2, 0, 1, 1).wire(2, 1, 1, 0);  // battery from GND to R
    // The board is wired to nothing: its presence in the circuit is enough for the RGB reading to
    // appear.
    if (c.withBoard) b.add("esp32", "board").set("code", std::string());
    CoSimulation cosim;
    const StepResult step = cosim.stepCircuit("c", b.build(), 0);
    const RgbActivity* rgb = step.rgbActivity->find("rgb");
    if (c.red < 0) {
      EXPECT_EQ(rgb, nullptr);
      continue;
    }
    ASSERT_NE(rgb, nullptr);
    EXPECT_NEAR(rgb->r, c.red, 1e-12) << c.volts;
    EXPECT_EQ(rgb->g, 0);
  }
}

TEST(CoSimulation, RuntimesLiveWhileTheirBoardDoes) {
  CircuitBuilder b = boardWith("int n = 0;\nvoid loop() { n++; Serial.println(n); }");
  const Circuit withBoard = b.build();
  CoSimulation cosim;
  cosim.stepCircuit("c", withBoard, 0);
  cosim.stepCircuit("c", withBoard, 100);
  EXPECT_EQ(serialOf(cosim.stepCircuit("c", withBoard, 200)), std::vector<std::string>{"2"});
  cosim.stepCircuit("c", Circuit(), 300);
  EXPECT_FALSE(cosim.hasRuntime("c", "board"));
  cosim.stepCircuit("c", withBoard, 400);  // the board is back: its sketch starts afresh
  // A runtime kept through the empty circuit would have gone on counting from 2, so printing 1
  // shows that n was initialised again.
  EXPECT_EQ(serialOf(cosim.stepCircuit("c", withBoard, 500)), std::vector<std::string>{"1"});
  cosim.dropCircuitRuntimes("c");
  EXPECT_FALSE(cosim.hasRuntime("c", "board"));
}

TEST(CoSimulation, DriveOnGroundFailsTheSolve) {
  // GND is the reference held at 0 V, so driving it HIGH asks one node for two voltages. A drive
  // made in setup takes part in the same step's solve, so a single step shows the failure.
  CircuitBuilder b = boardWith("void setup() { digitalWrite(GND, HIGH); }");
  b.add("resistor").wire(1, 0, 0, pin("D3")).wire(1, 1, 0, pin("GND"));
  CoSimulation cosim;
  const StepResult step = cosim.stepCircuit("c", b.build(), 0);
  EXPECT_FALSE(step.solveResult->converged);
  EXPECT_EQ(step.solveResult->error, SINGULAR_MATRIX_MESSAGE);
}

TEST(CoSimulation, PinWrittenWithNoNumberIsLeftUndriven) {
  // map is not simulated: its result is unset, which is no number.
  CircuitBuilder b = boardWith("void setup() { analogWrite(D5, map(1, 2)); }");
  b.add("resistor").wire(1, 0, 0, pin("D5")).wire(1, 1, 0, pin("GND"));
  CoSimulation cosim;
  const StepResult step = cosim.stepCircuit("c", b.build(), 0);
  ASSERT_TRUE(step.solveResult->converged);
  const CircuitGraph graph = buildGraph(b.build());
  EXPECT_EQ(step.solveResult->nodeVoltages[static_cast<size_t>(graph.node(0, pin("D5")))], 0);
}

TEST(CoSimulation, ErrorsCarryTheirSketchLine) {
  CircuitBuilder b = boardWith("void setup() {}\nvoid loop() {\n  Serial.println(1);\n  null.x = 2;\n}");
  b.add("esp32", "second").set("code", "void setup() {\n  int x = ;\n}");
  const Circuit c = b.build();
  CoSimulation cosim;
  cosim.stepCircuit("c", c, 0);  // setup
  const StepResult step = cosim.stepCircuit("c", c, 100);
  EXPECT_EQ(*step.esp32Errors->find("board"), "Cannot set 'x' of null.");  // the text stays as it is
  EXPECT_EQ(*step.esp32ErrorLines->find("board"), 4);
  ASSERT_TRUE(*step.esp32Errors->find("second"));
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // message begins with the line prefix.
  EXPECT_EQ(step.esp32Errors->find("second")->value().rfind("Line 2: ", 0), 0u);
  EXPECT_EQ(*step.esp32ErrorLines->find("second"), 2);
}

TEST(CoSimulation, SerialHistoryKeepsTheLast200Lines) {
  CircuitBuilder b = boardWith("void loop() { for (int i = 0; i < 300; i++) { Serial.println(i); } }");
  const Circuit c = b.build();
  CoSimulation cosim;
  cosim.stepCircuit("c", c, 0);
  SerialMap history;
  for (int k = 1; k <= 2; ++k) {
    const StepResult step = cosim.stepCircuit("c", c, k * 100.0);
    EXPECT_EQ(serialOf(step).size(), 200u);
    // Each step brings the last 200 of its 300 lines, 100 to 299. After two steps the history has
    // been given 400 lines and keeps the newest 200, so it begins at 100 again.
    history = appendSerialLines(history, *step.newSerialLines);
  }
  SerialMap other;
  other.set("other", {"kept"});
  // Appending lines for another board must add its entry and leave the lines of this one
  // untouched.
  history = appendSerialLines(history, other);
  ASSERT_EQ(history.find("board")->size(), 200u);
  EXPECT_EQ(history.find("board")->front(), "100");
  EXPECT_EQ(*history.find("other"), std::vector<std::string>{"kept"});
}

// Every tick's result names the parts by their ids, and the history keeps 300 of them: each names
// a part with the part's own text, never a copy, so a long id costs its length once.
TEST(CoSimulation, ResultsNameThePartsWithTheirOwnIdTexts) {
  const std::string board(100'000, 'b'), led(100'000, 'l'), rgb(100'000, 'c');
  CircuitBuilder b;
  b.add("esp32", board).set("code", DEFAULT_SKETCH).add("resistor", "r").add("led", led).add("rgbled", rgb);
  b.wire(0, pin("D13"), 1, 0).wire(1, 1, 2, 0).wire(2, 1, 0, pin("GND")).wire(3, 3, 0, pin("GND"));
  const Circuit c = b.build();
  const Component& boardPart = *(*c.components)[0];
  const auto sameText = [](std::string_view held, const std::string& own) { return held.data() == own.data(); };
  CoSimulation cosim;
  cosim.stepCircuit("c", c, 0);
  const StepResult step = cosim.stepCircuit("c", c, 100);
  const SolveResult& solve = *step.solveResult;
  ASSERT_EQ(solve.branchCurrents.size(), 2u);
  EXPECT_TRUE(sameText(solve.branchCurrents[1].first, (*c.components)[2]->id));
  ASSERT_EQ(solve.drivenTerminalIds.size(), 1u + std::size(BOARD_SUPPLY_PINS));  // D13, then the supply pins
  for (size_t k = 0; k < solve.drivenTerminalIds.size(); ++k)
    EXPECT_TRUE(sameText(solve.drivenTerminalIds[k], boardPart.terminals[pin(k == 0 ? "D13" : k == 1 ? "3V3" : "5V")].id));
  for (const auto* keys : {&step.newSerialLines->begin()->first, &step.esp32Errors->begin()->first,
                           &step.esp32ErrorLines->begin()->first}) {
    EXPECT_TRUE(sameText(*keys, boardPart.id));
  }
  ASSERT_EQ(step.rgbActivity->size(), 1u);
  EXPECT_TRUE(sameText(step.rgbActivity->begin()->first, (*c.components)[3]->id));
  // A circuit's serial log, as the store keeps it from tick to tick, keeps naming the board so.
  const SerialMap kept = appendSerialLines(SerialMap(), *step.newSerialLines);
  EXPECT_TRUE(sameText(kept.begin()->first, boardPart.id));
}

}  // namespace
}  // namespace vw
