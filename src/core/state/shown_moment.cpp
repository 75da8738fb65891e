// The moment the window shows: the newest results of the circuit in the editor, or the snapshot time travel views.
#include "state/shown_moment.h"

#include "analysis/part_reading.h"
#include "state/scope_samples.h"

namespace vw {

ShownMoment shownMoment(const AppState& app, const HistoryState& history) {
  ShownMoment m;
  m.paused = history.scrubIndex.has_value();
  if (history.scrubIndex && *history.scrubIndex < history.snapshots->size()) {
    const HistorySnapshot& snapshot = *(*history.snapshots)[*history.scrubIndex];
    m.circuit = snapshot.circuit;
    m.graph = snapshot.graph;
    m.solveResult = snapshot.solveResult;
    m.solveFailure = snapshot.solveFailure;
    m.oledFramebuffers = snapshot.oledFramebuffers;
    m.rgbActivity = snapshot.rgbActivity;
    m.snapshotIndex = history.scrubIndex;
  } else {
    const CircuitRuntime& live = app.editor;
    m.circuit = live.solvedCircuit;
    m.graph = live.solvedGraph;
    m.solveResult = live.solveResult;
    m.solveFailure = live.solveFailure;
    m.oledFramebuffers = live.oledFramebuffers;
    m.rgbActivity = live.rgbActivity;
  }
  // Records made by hand may leave a field unset: an unset one reads as empty.
  if (!m.graph) m.graph = emptyValue<CircuitGraph>();
  if (!m.solveResult) m.solveResult = emptyValue<SolveResult>();
  if (!m.oledFramebuffers) m.oledFramebuffers = emptyValue<OledFramebufferMap>();
  if (!m.rgbActivity) m.rgbActivity = emptyValue<RgbActivityMap>();
  return m;
}

std::string shownReadingText(const ShownMoment& moment, std::string_view componentId,
                             const std::optional<std::string>& pin) {
  const ComponentList& components = *moment.graph->components;
  for (size_t i = 0; i < components.size(); ++i) {
    if (components[i]->id != componentId) continue;
    const std::string reading = pin ? pinReadingText(*moment.graph, i, *pin, *moment.solveResult)
                                    : partReadingText(*moment.graph, i, *moment.solveResult);
    return reading.empty() ? reading : partDisplayName(components, i) + "\n" + reading;
  }
  return "";
}

std::vector<std::optional<double>> shownTraceValues(const ShownMoment& moment, std::span<const ScopeTrace> traces) {
  return sampleTraces(*moment.graph, *moment.solveResult, traces);
}

}  // namespace vw
