// Benchmarks of the canvas painter: one 960 x 640 frame of a learner circuit and of a 200-part circuit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "analysis/dc_solver.h"
#include "bench_circuits.h"
#include "canvas_painter.h"
#include "scope_painter.h"
#include "state/scope_samples.h"
#include "model/geometry.h"
#include "runtime/oled_framebuffer.h"
#include "state/app_store.h"
#include "state/circuit_stepper.h"
#include "state/sqlite_store.h"

namespace vw::bench {
namespace {

// The circuit's parts spread over the canvas in rows (the solve does not care where parts are).
Circuit laidOut(const Circuit& c, int columns) {
  ComponentList parts;
  const int n = static_cast<int>(c.components->size());
  const int rows = (n + columns - 1) / columns;
  for (int i = 0; i < n; ++i) {
    Component part = *(*c.components)[static_cast<size_t>(i)];
    part.x = 60 + (i % columns) * (840.0 / std::max(1, columns - 1));
    part.y = 50 + (i / columns) * (520.0 / std::max(1, rows - 1));
    part.rotation = (i % 3 == 2) ? 90 : 0;
    parts.push_back(std::make_shared<const Component>(withRecomputedTerminals(part)));
  }
  return Circuit(std::move(parts), *c.wires);
}

// Copies of the learner circuit's branches until the circuit has `count` parts.
Circuit repeatedLearner(size_t count) {
  const Circuit unit = learnerCircuit();
  ComponentList parts;
  WireList wires;
  for (int copy = 0; parts.size() < count; ++copy) {
    const std::string suffix = "-" + std::to_string(copy);
    std::map<std::string, std::string> ids;
    for (const auto& p : *unit.components) {
      if (parts.size() >= count) break;
      Component c = *p;
      c.id += suffix;
      for (auto& t : c.terminals) {
        ids[t.id] = t.id + suffix;
        t.id += suffix;
        t.componentId = c.id;
      }
      parts.push_back(std::make_shared<const Component>(std::move(c)));
    }
    for (const auto& w : *unit.wires) {
      if (!ids.contains(w->fromTerminal) || !ids.contains(w->toTerminal)) continue;
      auto copyWire = std::make_shared<Wire>(*w);
      copyWire->id += suffix;
      copyWire->fromTerminal = ids[w->fromTerminal];
      copyWire->toTerminal = ids[w->toTerminal];
      wires.push_back(std::move(copyWire));
    }
  }
  return Circuit(std::move(parts), std::move(wires));
}

CanvasFrame solvedFrame(const Circuit& circuit, bool withOled) {
  CanvasFrame frame;
  ComponentList parts = *circuit.components;
  auto oleds = std::make_shared<OledFramebufferMap>();
  if (withOled) {
    parts.push_back(std::make_shared<const Component>(createComponent("oled", "oled96", 840, 580, 0)));
    OledFramebuffer fb = createOledFramebuffer();
    drawOledRect(fb, 0, 0, 128, 64, true);
    drawOledCircle(fb, 96, 32, 20, true);
    fillOledRect(fb, 8, 40, 40, 12, true);
    OledTextCursor cursor{4, 4, 1, true};
    emitOledText(fb, cursor, "Temp: 23.5", OledTextEnd::Println);
    emitOledText(fb, cursor, "LEDs on", OledTextEnd::Println);
    oleds->set("oled", publishOledFramebuffer(fb));
  }
  frame.circuit = Circuit(std::move(parts), *circuit.wires);
  frame.solveResult = std::make_shared<const SolveResult>(solveCircuit(frame.circuit));
  frame.oledFramebuffers = oleds;
  frame.rgbActivity = std::make_shared<const RgbActivityMap>();
  frame.selectedId = "r3";
  return frame;
}

void paintFrames(benchmark::State& state, CanvasFrame frame) {
  QImage image(CANVAS_WIDTH, CANVAS_HEIGHT, QImage::Format_ARGB32_Premultiplied);
  double t = 0;
  for (auto _ : state) {
    frame.timeSeconds = t;
    t += 1.0 / 60;
    QPainter painter(&image);
    paintCanvasFrame(painter, frame);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["components"] = static_cast<double>(frame.circuit.components->size());
  state.counters["wires"] = static_cast<double>(frame.circuit.wires->size());
}

void BM_PaintEmptyCanvas(benchmark::State& state) { paintFrames(state, CanvasFrame{}); }
BENCHMARK(BM_PaintEmptyCanvas)->Unit(benchmark::kMillisecond);

void BM_PaintLearnerWiresOnly(benchmark::State& state) {
  CanvasFrame frame = solvedFrame(laidOut(learnerCircuit(), 10), false);
  frame.circuit = Circuit(frame.circuit.components, emptyWireList());
  paintFrames(state, frame);
}
BENCHMARK(BM_PaintLearnerWiresOnly)->Unit(benchmark::kMillisecond);

void BM_PaintLearnerCircuit(benchmark::State& state) {
  paintFrames(state, solvedFrame(laidOut(learnerCircuit(), 10), true));
}
BENCHMARK(BM_PaintLearnerCircuit)->Unit(benchmark::kMillisecond);

void BM_Paint200Parts(benchmark::State& state) {
  paintFrames(state, solvedFrame(laidOut(repeatedLearner(200), 20), false));
}
BENCHMARK(BM_Paint200Parts)->Unit(benchmark::kMillisecond);

// The learner circuit with every third part moved far off the canvas (up to the largest doubles),
// its wires running out to them: a frame should cost no more than with the parts in view.
void BM_PaintLearnerWithPartsFarAway(benchmark::State& state) {
  CanvasFrame frame = solvedFrame(laidOut(learnerCircuit(), 10), false);
  const double far[] = {1e300, -1e300, 1e18, -1.7e308, 1.7e308};
  ComponentList parts;
  for (size_t i = 0; i < frame.circuit.components->size(); ++i) {
    Component part = *(*frame.circuit.components)[i];
    if (i % 3 == 0) {
      part.x = far[i % std::size(far)];
      part.y = far[(i + 2) % std::size(far)] / 2;
    }
    parts.push_back(std::make_shared<const Component>(withRecomputedTerminals(part)));
  }
  frame.circuit = Circuit(std::move(parts), *frame.circuit.wires);
  paintFrames(state, frame);
}
BENCHMARK(BM_PaintLearnerWithPartsFarAway)->Unit(benchmark::kMillisecond);

// The worst case for the painter's caches: every part's current changes in every frame (a sweep
// through 240 brightness steps of the lit LEDs), so no lit body looks as it did before.
void BM_Paint200PartsAllChanging(benchmark::State& state) {
  CanvasFrame frame = solvedFrame(laidOut(repeatedLearner(200), 20), false);
  constexpr int STEPS = 240;
  std::vector<std::shared_ptr<const SolveResult>> results;
  for (int k = 0; k < STEPS; ++k) {
    SolveResult changed = *frame.solveResult;
    for (auto& [id, amps] : changed.branchCurrents) amps = 0.02 * (k + 8) / 256.0;
    results.push_back(std::make_shared<const SolveResult>(std::move(changed)));
  }
  QImage image(CANVAS_WIDTH, CANVAS_HEIGHT, QImage::Format_ARGB32_Premultiplied);
  size_t k = 0;
  for (auto _ : state) {
    frame.solveResult = results[k++ % STEPS];
    QPainter painter(&image);
    paintCanvasFrame(painter, frame);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
// One sweep: a second would find the first one's pictures.
BENCHMARK(BM_Paint200PartsAllChanging)->Unit(benchmark::kMillisecond)->Iterations(230);

class CountingIds final : public IdSource {
 public:
  std::string newId() override { return "id-" + std::to_string(++n_); }

 private:
  long n_ = 0;
};

// What the window does on the interface thread when a tick and a frame fall together: one tick of the
// store (co-simulation stepping of the active circuit) and one frame painted from the store's new state.
void BM_TickAndFrameLearner(benchmark::State& state) {
  auto database = std::move(*SqliteStore::open(":memory:"));
  ManualScheduler clock{1'700'000'000'000};
  CountingIds ids;
  CoSimulationStepper stepper;
  AppStore store{*database, clock, ids, stepper};
  store.initProjects();
  const Circuit learner = laidOut(learnerCircuit(), 10);
  store.importCircuit(*learner.components, *learner.wires);
  QImage image(CANVAS_WIDTH, CANVAS_HEIGHT, QImage::Format_ARGB32_Premultiplied);
  double now = 0;
  for (auto _ : state) {
    store.tickSimulation(now += 50);
    const AppState& s = store.state();
    CanvasFrame frame;
    frame.circuit = Circuit(s.components, s.wires);
    frame.solveResult = s.editor.solveResult;
    frame.oledFramebuffers = s.editor.oledFramebuffers;
    frame.rgbActivity = s.editor.rgbActivity;
    frame.selectedId = s.editor.selectedId;
    frame.timeSeconds = now / 1000;
    QPainter painter(&image);
    paintCanvasFrame(painter, frame);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["components"] = static_cast<double>(store.state().components->size());
  const auto& result = store.state().editor.solveResult;
  double flowing = 0;
  if (result)
    for (const auto& [id, amps] : result->branchCurrents) flowing += std::abs(amps) > 1e-6 ? 1 : 0;
  state.counters["partsWithCurrent"] = flowing;
}
BENCHMARK(BM_TickAndFrameLearner)->Unit(benchmark::kMillisecond);

// One frame of the scope strip (1200 x 220) with four traces over a full history of 300
// moments: sampling the history and painting, as the window does on each tick.
void BM_ScopeFrameFourTraces(benchmark::State& state) {
  const Circuit unit = learnerCircuit();
  ScopeTraceList traces;
  for (size_t i = 0; i < 4 && i < unit.components->size(); ++i)
    traces.push_back({(*unit.components)[i]->id, i % 2 ? ScopeQuantity::Voltage : ScopeQuantity::Current, std::nullopt});
  const Circuit circuit(unit.components, unit.wires, std::make_shared<const ScopeTraceList>(traces));
  HistoryStore history;
  const auto solve = std::make_shared<const SolveResult>(solveCircuit(circuit));
  for (int k = 0; k < 300; ++k) history.pushSnapshot(k * 100.0, solve, nullptr, nullptr, {}, circuit);
  QImage image(1200, 220, QImage::Format_ARGB32_Premultiplied);
  ScopeFrame frame;
  frame.cursor = 150;
  for (auto _ : state) {
    frame.samples = sampleScope(circuit, *history.state().snapshots);
    QPainter painter(&image);
    paintScope(painter, QRectF(0, 0, 1200, 220), frame);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["traces"] = static_cast<double>(frame.samples.series.size());
}
BENCHMARK(BM_ScopeFrameFourTraces)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vw::bench

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
