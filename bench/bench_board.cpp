// Benchmarks of the board runtime and the co-simulation step.
#include <benchmark/benchmark.h>

#include "bench_circuits.h"
#include "model/catalogue.h"
#include "runtime/cosim_step.h"
#include "runtime/esp32_runtime.h"

namespace vw::bench {
namespace {

// The learner circuit with its voltmeter replaced by a board whose D13 drives
// a resistor and an LED back to the board's GND: 60 parts.
Circuit learnerCircuitWithBoard(const std::string& code) {
  const Circuit base = learnerCircuit();
  ComponentList parts(base.components->begin(), base.components->end() - 4);  // drop the last branch and meter
  WireList wires;
  for (const auto& w : *base.wires) wires.push_back(w);
  auto board = std::make_shared<Component>(createComponent("board", "esp32", 0, 0, 0));
  board->properties.set("code", code);
  auto r = std::make_shared<Component>(createComponent("rb", "resistor", 0, 0, 0));
  auto led = std::make_shared<Component>(createComponent("ledb", "led", 0, 0, 0));
  auto sw = std::make_shared<Component>(createComponent("swb", "switch", 0, 0, 0));
  const auto wire = [&](const Terminal& a, const Terminal& b) {
    wires.push_back(std::make_shared<Wire>(Wire{"wb" + std::to_string(wires.size()), a.id, b.id, {}}));
  };
  wire(board->terminals[13], r->terminals[0]);
  wire(r->terminals[1], led->terminals[0]);
  wire(led->terminals[1], board->terminals[27]);
  wire(board->terminals[27], parts[1]->terminals[0]);  // board GND on the supply's negative side (the ground)
  wire(sw->terminals[0], board->terminals[2]);
  wire(sw->terminals[1], board->terminals[27]);
  for (const auto& p : {board, r, led, sw}) parts.push_back(p);
  return Circuit(std::move(parts), std::move(wires));
}

void BM_StepCircuitWithBoard(benchmark::State& state) {
  const Circuit c = learnerCircuitWithBoard(DEFAULT_SKETCH);
  CoSimulation cosim;
  double now = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cosim.stepCircuit("c", c, now));
    now += 100;
  }
  state.counters["components"] = static_cast<double>(c.components->size());
}
BENCHMARK(BM_StepCircuitWithBoard);

const char* BUSY_SKETCH =
    "int n = 0;\n"
    "void setup() { Serial.begin(115200); display.begin(); }\n"
    "void loop() {\n"
    "  n++;\n"
    "  Serial.print(\"pass \");\n"
    "  Serial.println(n);\n"
    "  display.clearDisplay();\n"
    "  display.drawRect(0, 0, 128, 64, SSD1306_WHITE);\n"
    "  display.setCursor(4, 4);\n"
    "  display.print(n);\n"
    "  display.display();\n"
    "}\n";

// One second of simulation at the fast speed (20 ticks) of a 5-circuit project
// whose boards print and redraw their display on every pass. The time per
// iteration over one second is the share of a core the simulation takes.
void BM_FiveCircuitsOneSecondFast(benchmark::State& state) {
  std::vector<Circuit> circuits;
  for (int i = 0; i < 5; ++i) {
    Circuit c = learnerCircuitWithBoard(BUSY_SKETCH);
    ComponentList parts = *c.components;
    WireList wires = *c.wires;
    auto oled = std::make_shared<Component>(createComponent("oled", "oled96", 0, 0, 0));
    const Component& board = *parts[parts.size() - 4];
    wires.push_back(std::make_shared<Wire>(Wire{"ws", board.terminals[14].id, oled->terminals[2].id, {}}));
    wires.push_back(std::make_shared<Wire>(Wire{"wd", board.terminals[15].id, oled->terminals[3].id, {}}));
    parts.push_back(oled);
    circuits.emplace_back(std::move(parts), std::move(wires));
  }
  CoSimulation cosim;
  double now = 0;
  for (auto _ : state) {
    for (int tick = 0; tick < 20; ++tick, now += 50) {
      for (size_t i = 0; i < circuits.size(); ++i) {
        benchmark::DoNotOptimize(cosim.stepCircuit("c" + std::to_string(i), circuits[i], now));
      }
    }
  }
}
BENCHMARK(BM_FiveCircuitsOneSecondFast)->Unit(benchmark::kMillisecond);

// display.display() after a full-screen redraw: fillScreen, 100 lines and 20 texts, in one resume.
void BM_DisplayRedraw(benchmark::State& state) {
  Esp32Runtime board(
      "void loop() {\n"
      "  display.fillScreen(SSD1306_BLACK);\n"
      "  for (int i = 0; i < 100; i++) { display.drawLine(0, i % 64, 127, 63 - i % 64, SSD1306_WHITE); }\n"
      "  display.setCursor(0, 0);\n"
      "  for (int i = 0; i < 20; i++) { display.print(i); }\n"
      "  display.display();\n"
      "  display.clearDisplay();\n"
      "}\n");
  double now = 0;
  board.tick(now, {}, {});  // setup
  for (auto _ : state) {
    now += 50;
    benchmark::DoNotOptimize(board.tick(now, {}, {}));
  }
}
BENCHMARK(BM_DisplayRedraw);

}  // namespace
}  // namespace vw::bench
