// Benchmarks of the sketch language: the workloads compared with Lua, the step guard's worst case, compiling.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/sketch_compiler.h"
#include "runtime/standin_board_environment.h"

namespace {

// The workload sketches live next to this file; a missing one stops the benchmark.
std::string readSketch(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(VOLTWICK_BENCH_DIR) / "sketches" / name;
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs whole passes of loop, as a board does once per step.
void runPasses(benchmark::State& state, const std::string& file) {
  vw::StandInBoardEnvironment env;
  vw::SketchResult<vw::CompiledSketch> sketch = vw::compileSketch(readSketch(file), env);
  if (!sketch) {
    state.SkipWithError(sketch.error().message.c_str());
    return;
  }
  vw::SketchStepGuard guard;
  for (auto _ : state) {
    vw::SketchActivation pass = sketch->loop.start();
    guard.reset();
    const vw::SketchRunResult result = pass.resume(guard);
    if (result.status != vw::SketchRunStatus::Finished) state.SkipWithError(result.message.c_str());
  }
}

void BM_Arithmetic150k(benchmark::State& state) { runPasses(state, "arithmetic.ino"); }
void BM_HotLoop150k(benchmark::State& state) { runPasses(state, "hot_loop.ino"); }
void BM_Fib20(benchmark::State& state) { runPasses(state, "fib.ino"); }
void BM_TextBuild2000(benchmark::State& state) { runPasses(state, "text_build.ino"); }

// while (true) { } until the step guard stops it on the 200001st entry.
void BM_StepGuardWorstCase(benchmark::State& state) {
  vw::StandInBoardEnvironment env;
  vw::SketchResult<vw::CompiledSketch> sketch = vw::compileSketch("void loop() { while (true) { } }", env);
  vw::SketchStepGuard guard;
  for (auto _ : state) {
    vw::SketchActivation pass = sketch->loop.start();
    guard.reset();
    benchmark::DoNotOptimize(pass.resume(guard));
  }
}

// A 500-line sketch that fails on its last line, as compiled again at every step.
void BM_CompileFailing500Lines(benchmark::State& state) {
  std::string text = "#define LED 13\nint counter = 0;\nString name = \"board\";\n";
  int line = 3;
  while (line < 494) {
    text += "void helper" + std::to_string(line) + "(int a, int b) {\n";
    text += "  int sum = a + b * 2 - counter % 7;\n";
    text += "  if (sum > 10 && name != \"x\") { Serial.println(sum); } else { digitalWrite(LED, HIGH); }\n";
    text += "  for (int i = 0; i < 3; i++) { counter += i; }\n";
    text += "}\n";
    line += 5;
  }
  text += "void setup() {\n  pinMode(LED, OUTPUT);\n}\nvoid loop() {\n  delay(100)\n}\n";
  vw::StandInBoardEnvironment env;
  for (auto _ : state) {
    vw::SketchResult<vw::CompiledSketch> sketch = vw::compileSketch(text, env);
    if (sketch) state.SkipWithError("the sketch compiled");
    benchmark::DoNotOptimize(sketch);
  }
}

}  // namespace

// The workloads; VOLTWICK_BENCH_PASSES fixes their number of passes, so that
// scripts/bench-sketch can time whole runs against Lua from outside.
[[maybe_unused]] const int REGISTERED_WORKLOADS = [] {
  const char* passes = std::getenv("VOLTWICK_BENCH_PASSES");
  for (auto [name, fn] : {std::pair{"BM_Arithmetic150k", &BM_Arithmetic150k}, std::pair{"BM_HotLoop150k", &BM_HotLoop150k},
                          std::pair{"BM_Fib20", &BM_Fib20}, std::pair{"BM_TextBuild2000", &BM_TextBuild2000}}) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond);
    if (passes) b->Iterations(std::atoi(passes));
  }
  return 0;
}();
BENCHMARK(BM_StepGuardWorstCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileFailing500Lines)->Unit(benchmark::kMicrosecond);
