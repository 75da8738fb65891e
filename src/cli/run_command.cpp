// voltwick-sim run: ticks the circuits of a file and prints one JSON line per tick and circuit.
#include "run_command.h"
#include "cli_app.h"
#include "cli_message.h"

#include <cmath>
#include <iostream>
#include <memory>

#include "document_ticks.h"
#include "state/circuit_file.h"
#include "runtime/cosim_step.h"
#include "runtime/step_result_json.h"
#include "store_commands.h"

namespace vw::cli {

namespace {

struct RunOptions {
  std::string file;
  std::string store;
  long long ticks = 0;
  double periodMs = 100;
};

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
    std::string line;
    runDocumentTicks(*doc, opts->ticks, opts->periodMs, std::nullopt,
                     [&](long long k, double tMs, const LoadedCircuit& loaded, const StepResult& step) {
                       line = stepResultText(k, tMs, loaded.id, step);
                       line.push_back('\n');
                       std::cout << line;
                     });
    std::cout.flush();
  });
}

}  // namespace vw::cli
