// The simulation history: snapshots of the editor's circuit after each tick, for time travel.
#include "state/history_store.h"

#include <algorithm>
#include <memory>

namespace vw {

namespace {

SerialMap serialTailOf(const SerialMap& esp32Serial) {
  SerialMap tail;
  for (const auto& [boardId, lines] : esp32Serial) {
    const size_t from = lines.size() > SERIAL_TAIL_LINES ? lines.size() - SERIAL_TAIL_LINES : 0;
    tail.setShared(boardId, SerialLines(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()));
  }
  return tail;
}

}  // namespace

void HistoryStore::pushSnapshot(double tMs, const CircuitRuntime& runtime) {
  auto snapshot = std::make_shared<HistorySnapshot>();
  snapshot->tMs = tMs;
  snapshot->circuit = runtime.solvedCircuit;
  snapshot->graph = runtime.solvedGraph ? runtime.solvedGraph : emptyValue<CircuitGraph>();
  snapshot->solveFailure = runtime.solveFailure;
  snapshot->solveResult = runtime.solveResult ? runtime.solveResult : emptyValue<SolveResult>();
  snapshot->oledFramebuffers = runtime.oledFramebuffers ? runtime.oledFramebuffers : emptyValue<OledFramebufferMap>();
  snapshot->rgbActivity = runtime.rgbActivity ? runtime.rgbActivity : emptyValue<RgbActivityMap>();
  snapshot->serialTail = serialTailOf(runtime.esp32Serial ? *runtime.esp32Serial : SerialMap{});
  append(std::move(snapshot));
}

void HistoryStore::pushSnapshot(double tMs, Shared<SolveResult> solveResult,
                                Shared<OledFramebufferMap> oledFramebuffers, Shared<RgbActivityMap> rgbActivity,
                                const SerialMap& esp32Serial, Circuit circuit) {
  auto snapshot = std::make_shared<HistorySnapshot>();
  snapshot->tMs = tMs;
  const auto& held = *state().snapshots;
  if (!held.empty() && held.back()->circuit.components == circuit.components &&
      held.back()->circuit.wires == circuit.wires) {
    snapshot->graph = held.back()->graph;
  } else {
    snapshot->graph = std::make_shared<const CircuitGraph>(buildGraph(circuit));
  }
  snapshot->circuit = std::move(circuit);
  snapshot->solveResult = solveResult ? std::move(solveResult) : emptyValue<SolveResult>();
  snapshot->oledFramebuffers = oledFramebuffers ? std::move(oledFramebuffers) : emptyValue<OledFramebufferMap>();
  snapshot->rgbActivity = rgbActivity ? std::move(rgbActivity) : emptyValue<RgbActivityMap>();
  snapshot->serialTail = serialTailOf(esp32Serial);
  append(std::move(snapshot));
}

void HistoryStore::append(Shared<HistorySnapshot> snapshot) {
  container_.change([&](HistoryState& s) {
    const auto& old = *s.snapshots;
    const size_t removed = old.size() + 1 > HISTORY_LIMIT ? old.size() + 1 - HISTORY_LIMIT : 0;
    auto list = std::make_shared<std::vector<Shared<HistorySnapshot>>>(old.begin() + static_cast<std::ptrdiff_t>(removed),
                                                                       old.end());
    list->push_back(std::move(snapshot));
    s.snapshots = std::move(list);
    if (s.scrubIndex) s.scrubIndex = *s.scrubIndex > removed ? *s.scrubIndex - removed : 0;
  });
}

// The index is stored unchecked; viewedSnapshot answers null for one past the end.
void HistoryStore::setScrubIndex(std::optional<size_t> index) {
  container_.change([&](HistoryState& s) { s.scrubIndex = index; });
}

void HistoryStore::clear() {
  container_.change([](HistoryState& s) {
    s.snapshots = emptyValue<std::vector<Shared<HistorySnapshot>>>();
    s.scrubIndex.reset();
  });
}

// Null also when no index is set.
Shared<HistorySnapshot> HistoryStore::viewedSnapshot() const {
  const HistoryState& s = state();
  if (!s.scrubIndex || *s.scrubIndex >= s.snapshots->size()) return nullptr;
  return (*s.snapshots)[*s.scrubIndex];
}

// The callback holds this store's address, so the store must outlive the subscription. Edits
// within the same circuit do not clear the history.
Subscription HistoryStore::clearOnCircuitChange(StateContainer<AppState>& store) {
  return store.subscribe([this](const AppState& next, const AppState& previous) {
    if (next.activeCircuitId != previous.activeCircuitId) clear();
  });
}

}  // namespace vw
