// The scope's data: each trace sampled over the simulation history, the cursor's values, and the CSV form.
#include "state/scope_samples.h"

#include <algorithm>
#include <string_view>

#include "analysis/part_reading.h"
#include "model/catalogue.h"
#include "model/number_text.h"

namespace vw {

namespace {

// Turns history snapshots into one series of values per scope trace and formats them for display
// and CSV. Names are settled first, then each snapshot is read against a graph of the circuit its
// own tick solved, not the live one. A missing value stays in its place as an empty optional and
// ends up as a dash or an empty CSV field. Each series therefore has one value per time, which the
// CSV code relies on when it indexes by row.
std::optional<size_t> indexOf(const ComponentList& components, std::string_view id) {
  for (size_t i = 0; i < components.size(); ++i) {
    if (components[i]->id == id) return i;
  }
  return std::nullopt;
}

// A text cell (a trace's name comes from the document: a part's type or a pin's label). One that a
// spreadsheet would read as a formula, beginning with =, +, -, @, a tab or a carriage return, is
// kept as text by a leading apostrophe; one holding a comma, a double quote, a line feed or a
// carriage return is quoted, its double quotes doubled.
std::string csvField(const std::string& text) {
  std::string cell;
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) cell = "'";
  cell += text;
  if (cell.find_first_of(",\"\n\r") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char ch : cell) {
    if (ch == '"') quoted.push_back('"');
    quoted.push_back(ch);
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace

namespace {

// Where each trace's part stands in the netlist's components.
std::vector<std::optional<size_t>> traceIndexes(const CircuitGraph& graph, std::span<const ScopeTrace> traces) {
  std::vector<std::optional<size_t>> indexes;
  indexes.reserve(traces.size());
  for (const ScopeTrace& trace : traces) indexes.push_back(indexOf(*graph.components, trace.componentId));
  return indexes;
}

std::vector<std::optional<double>> sampleTracesAt(const CircuitGraph& graph, const SolveResult& result,
                                                  std::span<const ScopeTrace> traces,
                                                  std::span<const std::optional<size_t>> indexes) {
  std::vector<std::optional<double>> values;
  values.reserve(traces.size());
  for (size_t t = 0; t < traces.size(); ++t) {
    const ScopeTrace& trace = traces[t];
    const std::optional<size_t> index = indexes[t];
    if (!index) {
      values.emplace_back();
    } else if (trace.pin) {
      values.push_back(readPinVolts(graph, *index, *trace.pin, result));
    } else {
      const PartReading r = readPart(graph, *index, result);
      values.push_back(trace.quantity == ScopeQuantity::Current ? r.current : r.voltage);
    }
  }
  return values;
}

}  // namespace

std::vector<std::optional<double>> sampleTraces(const CircuitGraph& graph, const SolveResult& result,
                                                std::span<const ScopeTrace> traces) {
  return sampleTracesAt(graph, result, traces, traceIndexes(graph, traces));
}

std::string traceUnit(const ScopeTrace& trace) {
  // A pin takes precedence over the quantity, as in sampleTraces, so a pin trace is in volts even
  // if its quantity is Current.
  return !trace.pin && trace.quantity == ScopeQuantity::Current ? "A" : "V";
}

std::string traceName(const ScopeTrace& trace, std::span<const Circuit> circuits) {
  for (const Circuit& circuit : circuits) {
    const ComponentList& components = *circuit.components;
    const auto index = indexOf(components, trace.componentId);
    // The first circuit that has the part decides the name, so the order the caller gives matters.
    if (!index) continue;
    if (trace.pin) {
      const std::string board = partDisplayName(components, *index);
      // One board needs no naming; with several, the pin says whose it is.
      const bool several = board != componentLabelOrType(components[*index]->type);
      return several ? *trace.pin + " (" + board + ")" : *trace.pin;
    }
    return partDisplayName(components, *index) +
           (trace.quantity == ScopeQuantity::Current ? " current" : " voltage");
  }
  return trace.pin ? *trace.pin : std::string("Removed part");
}

ScopeSamples sampleScope(const Circuit& live, std::span<const Shared<HistorySnapshot>> snapshots) {
  ScopeSamples samples;
  const ScopeTraceList& traces = *live.scope;
  std::vector<Circuit> circuits{live};
  for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it) {
    const Circuit& c = (*it)->circuit;
    if (circuits.back().components != c.components) circuits.push_back(c);
  }
  for (const ScopeTrace& trace : traces) {
    ScopeSeries s;
    s.trace = trace;
    s.name = traceName(trace, circuits);
    s.unit = traceUnit(trace);
    s.values.reserve(snapshots.size());
    samples.series.push_back(std::move(s));
  }
  samples.timesSeconds.reserve(snapshots.size());
  // Each moment carries the netlist of the lists it solved (moments of unchanged lists share one), so
  // the traces' parts are looked up once per netlist, not once per moment.
  const CircuitGraph* indexed = nullptr;
  std::vector<std::optional<size_t>> indexes;
  for (const auto& snapshot : snapshots) {
    samples.timesSeconds.push_back((snapshot->tMs - snapshots.front()->tMs) / 1000);
    if (traces.empty()) continue;
    if (snapshot->graph.get() != indexed) {
      indexed = snapshot->graph.get();
      indexes = traceIndexes(*snapshot->graph, traces);
    }
    const auto values = sampleTracesAt(*snapshot->graph, *snapshot->solveResult, traces, indexes);
    for (size_t i = 0; i < values.size(); ++i) samples.series[i].values.push_back(values[i]);
  }
  return samples;
}

std::string formatTraceValue(const ScopeSeries& series, std::optional<double> value) {
  if (!value) return "\u2014";
  return series.unit == "A" ? formatReadingAmps(*value) : formatReadingVolts(*value);
}

std::string scopeCsvHeader(std::span<const ScopeSeries> series) {
  std::string line = "time (s)";
  for (const ScopeSeries& s : series) line += "," + csvField(s.name + " (" + s.unit + ")");
  line.push_back('\n');
  return line;
}

std::string scopeCsvRow(double timeSeconds, std::span<const std::optional<double>> values) {
  std::string line = formatNumber(timeSeconds);
  for (const auto& v : values) {
    line.push_back(',');
    // The comma is written even when the value is missing, which keeps the columns under their
    // headers.
    if (v) appendNumber(line, *v);
  }
  line.push_back('\n');
  return line;
}

std::string scopeCsv(const ScopeSamples& samples) {
  std::string text = scopeCsvHeader(samples.series);
  std::vector<std::optional<double>> row(samples.series.size());
  for (size_t k = 0; k < samples.timesSeconds.size(); ++k) {
    // Samples are stored by series but written by moment, so each row gathers the k-th value of
    // every series into a reused buffer.
    for (size_t i = 0; i < samples.series.size(); ++i) row[i] = samples.series[i].values[k];
    text += scopeCsvRow(samples.timesSeconds[k], row);
  }
  return text;
}

}  // namespace vw
