// Benchmarks of the netlist builder and the DC solver.
#include <benchmark/benchmark.h>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "bench_circuits.h"
#include "model/circuit_json.h"
#include "state/circuit_file.h"

namespace vw::bench {
namespace {

void BM_SolveLearnerCircuit(benchmark::State& state) {
  const Circuit c = learnerCircuit();
  for (auto _ : state) benchmark::DoNotOptimize(solveCircuit(c));
  state.counters["components"] = static_cast<double>(c.components->size());
}
BENCHMARK(BM_SolveLearnerCircuit);

void BM_SolveGrid(benchmark::State& state) {
  const Circuit c = resistorGrid(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(solveCircuit(c));
  state.counters["unknowns"] = static_cast<double>(state.range(0) * state.range(0));
}
BENCHMARK(BM_SolveGrid)->Arg(10)->Arg(20)->Arg(30)->Arg(45)->Unit(benchmark::kMillisecond);

// The grid with a ground and a closed switch: its links must not push the
// solve off the ordered elimination.
void BM_SolveGroundedGrid(benchmark::State& state) {
  const Circuit c = resistorGrid(static_cast<int>(state.range(0)), true);
  for (auto _ : state) benchmark::DoNotOptimize(solveCircuit(c));
  state.counters["unknowns"] = static_cast<double>(state.range(0) * state.range(0) + 1);
}
BENCHMARK(BM_SolveGroundedGrid)->Arg(20)->Arg(45)->Unit(benchmark::kMillisecond);

void BM_SolveGridReferenceOrder(benchmark::State& state) {
  const Circuit c = resistorGrid(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(solveCircuitWith(c, {}, LinearMethod::Reference));
}
BENCHMARK(BM_SolveGridReferenceOrder)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_BuildGraph(benchmark::State& state) {
  // Parts of the learner circuit repeated until the count is reached.
  const Circuit unit = learnerCircuit();
  ComponentList parts;
  WireList wires;
  const size_t want = static_cast<size_t>(state.range(0));
  for (size_t copy = 0; parts.size() < want; ++copy) {
    for (size_t i = 0; i < unit.components->size() && parts.size() < want; ++i) parts.push_back((*unit.components)[i]);
    for (const auto& w : *unit.wires) wires.push_back(w);
  }
  const Circuit c(std::move(parts), std::move(wires));
  for (auto _ : state) benchmark::DoNotOptimize(buildGraph(c));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildGraph)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

void BM_ReadCircuitFile(benchmark::State& state) {
  // A grid of k x k junctions written out as a document; reading must stay linear in its size.
  const Circuit grid = resistorGrid(static_cast<int>(state.range(0)));
  const std::string text = serializeCircuit(grid);
  for (auto _ : state) benchmark::DoNotOptimize(parseCircuitFile(text));
  state.counters["components"] = static_cast<double>(grid.components->size());
  state.SetComplexityN(static_cast<benchmark::IterationCount>(grid.components->size()));
}
BENCHMARK(BM_ReadCircuitFile)->Arg(20)->Arg(60)->Arg(180)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SolveLearnerCircuitBy(benchmark::State& state) {
  const Circuit c = learnerCircuit();
  const auto method = static_cast<LinearMethod>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(solveCircuitWith(c, {}, method));
}
BENCHMARK(BM_SolveLearnerCircuitBy)->ArgName("method")->Arg(1)->Arg(2)->Arg(3);

}  // namespace
}  // namespace vw::bench
