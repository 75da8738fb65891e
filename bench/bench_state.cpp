// Benchmarks of the application state: autosave of a large project, undo memory, and the simulation tick.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <set>
#include <unistd.h>

#include "bench_circuits.h"
#include "model/geometry.h"
#include "state/app_store.h"
#include "state/sqlite_store.h"

namespace vw::bench {
namespace {

class CountingIds final : public IdSource {
 public:
  std::string newId() override { return "id-" + std::to_string(++n_); }

 private:
  long n_ = 0;
};

// A store over a fresh database file in the temporary folder.
struct BenchStore {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("voltwick-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++) + ".db");
  std::unique_ptr<SqliteStore> database = std::move(*SqliteStore::open(path.string()));
  ManualScheduler clock{1'700'000'000'000};
  CountingIds ids;
  SolveOnlyStepper stepper;
  AppStore store{*database, clock, ids, stepper};

  BenchStore() { store.initProjects(); }
  ~BenchStore() {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix, ec);
  }
  static int& counter() {
    static int n = 0;
    return n;
  }
  // A circuit of n parts in a row, wired end to end.
  void fill(size_t parts) {
    ComponentList cs;
    WireList ws;
    for (size_t i = 0; i < parts; ++i) {
      cs.push_back(std::make_shared<const Component>(
          createComponent("c" + std::to_string(i), i % 5 == 0 ? "led" : "resistor", 80.0 * (i % 20), 80.0 * (i / 20), 0)));
      if (i > 0) {
        ws.push_back(std::make_shared<const Wire>(
            Wire{"w" + std::to_string(i), cs[i - 1]->terminals[1].id, cs[i]->terminals[0].id, {}}));
      }
    }
    store.importCircuit(cs, ws);
  }
};

// Autosave of a project of 10 circuits with 100 components each: the JSON of
// the whole list and one database write.
void BM_AutosaveTenCircuitsOfHundred(benchmark::State& state) {
  BenchStore b;
  b.fill(100);
  for (int i = 1; i < 10; ++i) {
    b.store.addCircuit("Circuit " + std::to_string(i + 1));
    b.fill(100);
  }
  b.store.saveActiveCircuit();
  int n = 0;
  for (auto _ : state) {
    b.store.moveComponent("c3", 40.0 * (n++ % 10), 0);
    b.store.saveActiveCircuit();
  }
  state.counters["bytes"] = static_cast<double>(b.database->get(PROJECTS_KEY)->size());
}
BENCHMARK(BM_AutosaveTenCircuitsOfHundred)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The memory the undo stack holds after 50 moves of one part in a 200-part
// circuit: counted over the distinct lists and components it reaches, against
// what 50 copies of the circuit would hold.
void BM_UndoMemoryFiftyMoves(benchmark::State& state) {
  double held = 0;
  double copies = 0;
  for (auto _ : state) {
    BenchStore b;
    b.fill(200);
    for (int i = 0; i < 50; ++i) b.store.moveComponent("c7", 40.0 * (i % 7), 40.0 * (i + 1));
    std::set<const void*> lists;
    std::set<const Component*> components;
    double bytes = 0;
    for (const Circuit& entry : *b.store.state().editor.past) {
      if (lists.insert(entry.components.get()).second) bytes += entry.components->capacity() * sizeof(ComponentPtr);
      if (lists.insert(entry.wires.get()).second) bytes += entry.wires->capacity() * sizeof(WirePtr);
      for (const auto& c : *entry.components) components.insert(c.get());
    }
    auto componentBytes = [](const Component& c) {
      double n = sizeof(Component) + c.terminals.capacity() * sizeof(Terminal) + c.id.capacity() + c.type.capacity();
      for (const auto& t : c.terminals) n += t.id.capacity() + t.componentId.capacity();
      return n;
    };
    for (const Component* c : components) bytes += componentBytes(*c);
    double one = 0;
    for (const auto& c : *b.store.state().components) one += componentBytes(*c) + sizeof(ComponentPtr);
    held = bytes;
    copies = 50 * one;
    state.counters["distinctComponents"] = static_cast<double>(components.size());
  }
  state.counters["undoBytes"] = held;
  state.counters["fiftyCopiesBytes"] = copies;
}
BENCHMARK(BM_UndoMemoryFiftyMoves)->Unit(benchmark::kMillisecond)->Iterations(3);

// tickSimulation of a project of 5 circuits without boards, each the learner-sized board.
void BM_TickFiveCircuits(benchmark::State& state) {
  BenchStore b;
  const Circuit board = learnerCircuit();
  b.store.importCircuit(*board.components, *board.wires);
  for (int i = 1; i < 5; ++i) {
    b.store.addCircuit("Circuit " + std::to_string(i + 1));
    b.store.importCircuit(*board.components, *board.wires);
  }
  state.counters["componentsPerCircuit"] = static_cast<double>(board.components->size());
  double now = 0;
  for (auto _ : state) b.store.tickSimulation(now += 100);
}
BENCHMARK(BM_TickFiveCircuits)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace vw::bench
