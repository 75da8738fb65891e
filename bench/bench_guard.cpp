// Benchmarks of the step guard's bound on one resume: sketches that spend a resume on costly
// built-in calls, text or plain loops until the guard stops them, and the examples' sketches.
// Every resume must stay within about 20 ms on one core of a release build.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/circuit.h"
#include "runtime/cosim_step.h"
#include "runtime/esp32_runtime.h"
#include "state/examples.h"

namespace vw::bench {
namespace {

// Sketches that a learner can write by mistake (or on purpose) to keep one resume busy.
const std::vector<std::pair<const char*, const char*>> HOSTILE_SKETCHES = {
    {"DisplayLoop",
     "void loop(){ for(long i=0;i<10000000;i++){ display.println(\"hello\"); display.display(); } }"},
    {"DisplayShowOnly", "void loop(){ while (true) { display.display(); } }"},
    {"FillRectLoop", "void loop(){ while (true) { display.fillRect(0, 0, 128, 64, SSD1306_WHITE); } }"},
    {"FillScreenLoop", "void loop(){ while (true) { display.fillScreen(SSD1306_BLACK); display.fillScreen(1); } }"},
    {"HugeShapes",
     "void loop(){ while (true) { display.drawCircle(64, 32, 4000, 1); display.drawLine(-4000, -4000, 4100, 4100, 1);"
     " display.drawRect(-4000, -4000, 8200, 8200, 1); display.fillRect(-100000, -100000, 200000, 200000, 0); } }"},
    {"CircleLoop", "void loop(){ for (int r = 0; ; r = (r + 1) % 64) { display.drawCircle(64, 32, r, 1); } }"},
    {"LongTextSerial",
     "String s = \"x\";\n"
     "void setup(){ for (int i = 0; i < 20; i++) { s = s + s; } }\n"
     "void loop(){ while (true) { Serial.println(s); } }"},
    {"LongTextDisplay",
     "String s = \"x\";\n"
     "void setup(){ for (int i = 0; i < 20; i++) { s = s + s; } }\n"
     "void loop(){ while (true) { display.print(s); } }"},
    {"SerialPrintlnLoop", "void loop(){ for (long i = 0; ; i++) { Serial.print(\"i = \"); Serial.println(i / 3.0); } }"},
    {"StringBuilding", "void loop(){ String s = \"\"; while (true) { s = s + \"hello \"; } }"},
    {"StringOfNumbers", "void loop(){ String s = \"\"; for (long i = 0; ; i++) { s = \"n\" + i + \" \" + i / 7.0; } }"},
    {"PinLoop",
     "void loop(){ for (long i = 0; ; i++) { digitalWrite(13, i % 2); analogWrite(D5, i % 256); "
     "int v = analogRead(A0) + digitalRead(D2) + pulseIn(D7, HIGH); pinMode(D4, OUTPUT); } }"},
    {"StubLoop", "void loop(){ while (true) { lcd.print(\"x\"); Wire.begin(); } }"},
    {"EmptyLoop", "void loop(){ while (true) { } }"},
    {"CallLoop", "int f(int a) { return a + 1; }\nvoid loop(){ int x = 0; while (true) { x = f(x); } }"},
    {"Recursion", "int f(int d) { if (d == 0) { return 1; } return f(d - 1) + f(d - 1); }\nvoid loop(){ f(40); }"},
};

// A sketch whose loop body is one long run of statements.
std::string longBodySketch(int statements) {
  std::string text = "void loop(){ long x = 0; while (true) {";
  for (int i = 0; i < statements; ++i) text += " x = x + 1;";
  return text + " } }";
}

// One resume of loop on a fresh board (setup has run, untimed), as the first pass after start.
void BM_GuardedResume(benchmark::State& state, std::string code) {
  int units = 0;
  std::string error;
  for (auto _ : state) {
    state.PauseTiming();
    auto board = std::make_unique<Esp32Runtime>(code);
    board->tick(0, {}, {});
    state.ResumeTiming();
    const Esp32StepResult step = board->tick(100, {}, {});
    benchmark::DoNotOptimize(step);
    state.PauseTiming();
    units = board->lastResumeSteps();
    error = step.error.value_or("");
    board.reset();
    state.ResumeTiming();
  }
  state.counters["units"] = units;
  state.SetLabel(error.empty() ? "no error" : error.substr(0, 30));
}

// One tick of an example's circuits (its boards included), after a second of ticks.
void BM_ExampleTick(benchmark::State& state, const Example* example) {
  const std::optional<CircuitFile> file = exampleFile(*example);
  if (!file) {
    state.SkipWithError("the example does not read");
    return;
  }
  CoSimulation cosim;
  double now = 0;
  const auto tickAll = [&] {
    for (size_t i = 0; i < file->circuits.size(); ++i) {
      benchmark::DoNotOptimize(cosim.stepCircuit("c" + std::to_string(i), file->circuits[i].circuit, now));
    }
    now += 100;
  };
  for (int k = 0; k < 10; ++k) tickAll();
  for (auto _ : state) tickAll();
}

// The OLED hello example with its sketch replaced: its circuit, the board and the bound display.
Circuit exampleWithSketch(const std::string& id, const std::string& code) {
  const std::optional<CircuitFile> file = exampleFile(*findExample(id));
  const Circuit& circuit = file->circuits.front().circuit;
  ComponentList parts;
  for (const auto& c : *circuit.components) {
    auto copy = std::make_shared<Component>(*c);
    if (copy->type == "esp32") copy->properties.set("code", code);
    parts.push_back(std::move(copy));
  }
  return Circuit(std::move(parts), *circuit.wires);
}

// One tick of the co-simulation step (resume, solve, frames) on a circuit whose board runs the
// issue's display loop: what the window's interface thread does at each tick, and voltwick-sim run.
void BM_HostileSketchTick(benchmark::State& state) {
  const Circuit circuit = exampleWithSketch("oled-hello", HOSTILE_SKETCHES.front().second);
  for (auto _ : state) {
    state.PauseTiming();
    CoSimulation cosim;
    cosim.stepCircuit("c", circuit, 0);  // setup
    state.ResumeTiming();
    benchmark::DoNotOptimize(cosim.stepCircuit("c", circuit, 100));
    state.PauseTiming();
    cosim.dropCircuitRuntimes("c");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HostileSketchTick)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const int REGISTERED = [] {
  for (const auto& [name, code] : HOSTILE_SKETCHES) {
    benchmark::RegisterBenchmark((std::string("BM_GuardedResume/") + name).c_str(), BM_GuardedResume, std::string(code))
        ->Unit(benchmark::kMillisecond);
  }
  for (int statements : {8, 64, 1024}) {
    benchmark::RegisterBenchmark(("BM_GuardedResume/LongBody" + std::to_string(statements)).c_str(), BM_GuardedResume,
                                 longBodySketch(statements))
        ->Unit(benchmark::kMillisecond);
  }
  for (const Example& example : examples()) {
    benchmark::RegisterBenchmark(("BM_ExampleTick/" + std::string(example.id)).c_str(), BM_ExampleTick, &example)
        ->Unit(benchmark::kMicrosecond);
  }
  return 0;
}();

}  // namespace
}  // namespace vw::bench
