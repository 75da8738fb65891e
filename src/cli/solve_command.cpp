// voltwick-sim solve: the DC solve of a circuit file, printed as JSON.
#include "solve_command.h"
#include "cli_message.h"

#include <iostream>
#include <memory>

#include "analysis/dc_solver.h"
#include "analysis/solve_result_json.h"
#include "state/circuit_file.h"

namespace vw::cli {

// Registers a subcommand whose callback reads the file, solves its active circuit and prints the
// result; a file that cannot be read throws CLI::RuntimeError(2) before anything is solved.
void addSolveCommand(CLI::App& app) {
  auto path = std::make_shared<std::string>();
  auto* cmd = app.add_subcommand("solve", "Solve the circuit of FILE and print the result as one JSON object");
  cmd->add_option("FILE", *path, "A circuit document, or a project export (its active circuit is solved)")
      ->required();
  // Runs during parsing, after this function has returned, so it shares ownership of the path.
  cmd->callback([path] {
    auto file = readCircuitFile(*path);
    if (!file) {
      printError(file.error());
      throw CLI::RuntimeError(2);
    }
    const auto& circuit = file->circuits[file->activeIndex].circuit;
    std::cout << solveResultText(solveCircuit(circuit)) << "\n";
  });
}

}  // namespace vw::cli
