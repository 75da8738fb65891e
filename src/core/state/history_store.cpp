// The simulation history: snapshots of the editor's circuit after each tick, for time travel.
#include "state/history_store.h"

#include <algorithm>
#include <memory>

namespace vw {

void HistoryStore::pushSnapshot(double tMs, Shared<SolveResult> solveResult,
                                Shared<OledFramebufferMap> oledFramebuffers, Shared<RgbActivityMap> rgbActivity,
                                const SerialMap& esp32Serial, Circuit circuit) {
  auto snapshot = std::make_shared<HistorySnapshot>();
  snapshot->tMs = tMs;
  snapshot->circuit = std::move(circuit);
  snapshot->solveResult = solveResult ? std::move(solveResult) : emptyValue<SolveResult>();
  snapshot->oledFramebuffers = oledFramebuffers ? std::move(oledFramebuffers) : emptyValue<OledFramebufferMap>();
  snapshot->rgbActivity = rgbActivity ? std::move(rgbActivity) : emptyValue<RgbActivityMap>();
  for (const auto& [boardId, lines] : esp32Serial) {
    const size_t from = lines.size() > SERIAL_TAIL_LINES ? lines.size() - SERIAL_TAIL_LINES : 0;
    snapshot->serialTail.setShared(boardId, SerialLines(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()));
  }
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

void HistoryStore::setScrubIndex(std::optional<size_t> index) {
  container_.change([&](HistoryState& s) { s.scrubIndex = index; });
}

void HistoryStore::clear() {
  container_.change([](HistoryState& s) {
    s.snapshots = emptyValue<std::vector<Shared<HistorySnapshot>>>();
    s.scrubIndex.reset();
  });
}

Shared<HistorySnapshot> HistoryStore::viewedSnapshot() const {
  const HistoryState& s = state();
  if (!s.scrubIndex || *s.scrubIndex >= s.snapshots->size()) return nullptr;
  return (*s.snapshots)[*s.scrubIndex];
}

Subscription HistoryStore::clearOnCircuitChange(StateContainer<AppState>& store) {
  return store.subscribe([this](const AppState& next, const AppState& previous) {
    if (next.activeCircuitId != previous.activeCircuitId) clear();
  });
}

}  // namespace vw
