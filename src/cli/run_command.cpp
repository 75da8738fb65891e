// voltwick-sim run: ticks the circuits of a file and prints one JSON line per tick and circuit.
#include "run_command.h"
#include "cli_app.h"
#include "cli_message.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>

#include "analysis/netlist.h"
#include "document_ticks.h"
#include "output_file.h"
#include "state/scope_samples.h"
#include "state/circuit_file.h"
#include "runtime/cosim_step.h"
#include "runtime/step_result_json.h"
#include "store_commands.h"

namespace vw::cli {

namespace {

// Steps the circuits and puts out the results in one of three ways. The callback chooses: a store
// goes to runStoreTicks, a file with --csv to writeTraceCsv, which gathers the whole table before
// writing it, and a file alone prints a JSON line per step as it goes. traceFromSpec turns each
// --trace text into a ScopeTrace or an error. Bad arguments or input found here throw exit code 2,
// a failed CSV write 1.
struct RunOptions {
  std::string file;
  std::string store;
  long long ticks = 0;
  double periodMs = 100;
  std::vector<std::string> traces;
  std::string csv;
};

// A --trace: ID (a part's current), ID:current, ID:voltage, or BOARD:PIN (a board pin's voltage).
Expected<ScopeTrace> traceFromSpec(const Circuit& circuit, const std::string& spec) {
  // Splitting at the last colon lets an id hold colons itself: "a:b:voltage" gives "a:b" and
  // "voltage". Without a colon, substr(0, npos) is the whole text. "R1:" leaves what empty, so for
  // an ordinary part it means the current, just like "R1".
  const size_t colon = spec.rfind(':');
  const std::string id = spec.substr(0, colon);
  const std::string what = colon == std::string::npos ? "" : spec.substr(colon + 1);
  const Component* part = nullptr;
  // The loop runs on after a match, so of several parts with the same id the last one counts.
  for (const auto& c : *circuit.components)
    if (c->id == id) part = c.get();
  if (!part) return Error{"--trace " + spec + ": the circuit has no part \"" + id + "\""};
  // For a board the text after the colon must equal a terminal's label exactly; "voltage" and
  // "current" have no special meaning there.
  if (part->type == "esp32") {
    for (const auto& t : part->terminals)
      if (t.label && *t.label == what) return ScopeTrace{id, ScopeQuantity::Voltage, what};
    return Error{"--trace " + spec + ": name one of the board's pins, as in " + id + ":D13"};
  }
  if (what.empty() || what == "current") return ScopeTrace{id, ScopeQuantity::Current, std::nullopt};
  if (what == "voltage") return ScopeTrace{id, ScopeQuantity::Voltage, std::nullopt};
  return Error{"--trace " + spec + ": a part's trace is ID, ID:current or ID:voltage"};
}

// Ticks the active circuit of the file and writes its traces as CSV: the named ones, or else those
// saved with the circuit.
void writeTraceCsv(const CircuitFile& doc, const RunOptions& opts) {
  const Circuit& circuit = doc.circuits[doc.activeIndex].circuit;
  ScopeTraceList traces;
  for (const auto& spec : opts.traces) {
    auto trace = traceFromSpec(circuit, spec);
    if (!trace) {
      printError(trace.error());
      throw CLI::RuntimeError(2);
    }
    if (std::find(traces.begin(), traces.end(), *trace) == traces.end()) traces.push_back(*trace);
  }
  if (traces.size() > SCOPE_TRACE_LIMIT) {
    printError("--csv records at most " + std::to_string(SCOPE_TRACE_LIMIT) + " traces");
    throw CLI::RuntimeError(2);
  }
  if (opts.traces.empty()) traces = *circuit.scope;
  if (traces.empty()) {
    printError("--csv needs a --trace, or a circuit saved with scope traces");
    throw CLI::RuntimeError(2);
  }
  std::vector<ScopeSeries> series;
  for (const auto& trace : traces)
    series.push_back({trace, traceName(trace, std::span(&circuit, 1)), traceUnit(trace), {}});
  // Each row is written as it is made, so memory stays the same however many ticks run.
  std::optional<OutputFile> file;
  if (opts.csv != "-") {
    auto opened = OutputFile::open(opts.csv);
    if (!opened) {
      printError(opened.error());
      throw CLI::RuntimeError(2);
    }
    file.emplace(std::move(*opened));
  }
  const auto put = [&](const std::string& text) {
    if (!file) {
      std::cout << text;
      requireStandardOutput();
    } else if (auto written = file->write(text); !written) {
      printError(written.error());
      throw CLI::RuntimeError(2);
    }
  };
  put(scopeCsvHeader(series));
  const CircuitGraph graph = buildGraph(circuit);
  runDocumentTicks(doc, opts.ticks, opts.periodMs, doc.activeIndex,
                   [&](long long, double tMs, const LoadedCircuit&, const StepResult& step) {
                     put(scopeCsvRow(tMs / 1000, sampleTraces(graph, *step.solveResult, traces)));
                   });
  if (!file) return;
  if (auto finished = file->finish(); !finished) {
    printError(finished.error());
    throw CLI::RuntimeError(2);
  }
}

}  // namespace

void addRunCommand(CLI::App& app) {
  auto opts = std::make_shared<RunOptions>();
  auto* cmd = app.add_subcommand("run", "Step the circuits of FILE with their boards, printing JSON Lines");
  auto* fileOption =
      cmd->add_option("FILE", opts->file, "A circuit document, or a project export (every circuit is stepped)");
  auto* storeOption = cmd->add_option("--store", opts->store, "Tick the open project of this store instead");
  fileOption->excludes(storeOption);
  cmd->add_option("--ticks", opts->ticks, "Number of ticks")->required()->check(CLI::Range(0LL, 100000000LL));
  cmd->add_option("--period", opts->periodMs, "Milliseconds between ticks (default 100)")
      ->check(CLI::PositiveNumber)
      ->check(NOT_NAN);
  cmd->add_option("--trace", opts->traces,
                  "With --csv: a value to record, ID (a part's current), ID:current, ID:voltage or BOARD:PIN; "
                  "repeatable, at most 4 (default: the traces saved with the circuit)");
  auto* csvOption = cmd->add_option("--csv", opts->csv,
                  "Write the traces of the file's active circuit as CSV to this file (- for standard output) "
                  "instead of printing JSON Lines: time (s), then one column per trace");
  csvOption->excludes(storeOption);
  cmd->callback([opts] {
    if (!opts->store.empty()) {
      runStoreTicks(opts->store, opts->ticks, opts->periodMs);
      return;
    }
    if (opts->file.empty()) {
      printError("run needs FILE or --store STORE");
      throw CLI::RuntimeError(2);
    }
    auto doc = readCircuitFile(opts->file);
    if (!doc) {
      printError(doc.error());
      throw CLI::RuntimeError(2);
    }
    if (!opts->csv.empty()) {
      writeTraceCsv(*doc, *opts);
      return;
    }
    if (!opts->traces.empty()) {
      printError("--trace goes with --csv");
      throw CLI::RuntimeError(2);
    }
    std::string line;
    runDocumentTicks(*doc, opts->ticks, opts->periodMs, std::nullopt,
                     [&](long long k, double tMs, const LoadedCircuit& loaded, const StepResult& step) {
                       line = stepResultText(k, tMs, loaded.id, step);
                       line.push_back('\n');
                       std::cout << line;
                       requireStandardOutput();
                     });
  });
}

}  // namespace vw::cli
