// voltwick-sim diagnose and verify: the findings of a circuit file, and a challenge checked against it.
#include "assist_commands.h"
#include "cli_message.h"

#include <iostream>
#include <memory>
#include <string>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "assist/challenge.h"
#include "assist/circuit_summary.h"
#include "assist/diagnostics.h"
#include "assist/service_records.h"
#include "state/circuit_file.h"
#include "model/json_text.h"

namespace vw::cli {

namespace {

// Loads a circuit file, runs the diagnostics or a challenge check on it and prints the outcome as
// JSON on stdout. The two readers end the command through badInput when a file cannot be used, so
// the callbacks go on only with parsed values. Exit codes travel as CLI::RuntimeError thrown out
// of the callbacks: 2 for bad input, 1 for a challenge not passed.
[[noreturn]] void badInput(const std::string& message) {
  printError(message);
  throw CLI::RuntimeError(2);
}

Circuit readCircuit(const std::string& path) {
  auto doc = readCircuitFile(path);
  if (!doc) badInput(doc.error());
  return doc->circuits[doc->activeIndex].circuit;
}

// A challenge record, or a whole generate-challenge reply holding one under "challenge".
Challenge readChallenge(const std::string& path) {
  auto text = readFileText(path, MAX_CIRCUIT_FILE_BYTES);
  if (!text) badInput(text.error());
  auto json = parseJson(*text);
  if (!json) badInput(path + ": " + json.error());
  const Json* record = &*json;
  // An object with its own "checks" is the record itself, even when it also holds "challenge";
  // only without "checks" is the inner one used. record points into json, so json must live until
  // the record is converted.
  if (json->is_object() && !json->contains("checks") && json->contains("challenge")) record = &(*json)["challenge"];
  auto challenge = challengeFromJson(*record);
  if (!challenge) badInput(path + ": " + challenge.error());
  // Without checks nothing would be verified, and every circuit would pass.
  if (challenge->checks.empty()) badInput(path + ": the challenge has no checks");
  return std::move(*challenge);
}

}  // namespace

void addAssistCommands(CLI::App& app) {
  // Parsing fills the string and runs the callback after this function has returned, so the
  // callback's copy of the pointer has to keep it alive.
  auto diagnoseFile = std::make_shared<std::string>();
  auto* diagnose = app.add_subcommand("diagnose", "Print the Diagnostics findings and the circuit summary of FILE");
  diagnose->add_option("FILE", *diagnoseFile, "A circuit document, or a project export (its active circuit)")
      ->required();
  diagnose->callback([diagnoseFile] {
    const Circuit circuit = readCircuit(*diagnoseFile);
    const SolveResult solve = solveCircuit(circuit);
    Json findings = Json::array();
    for (const auto& f : computeDiagnostics(buildGraph(circuit), &solve)) findings.push_back(findingToJson(f));
    std::cout << dumpJson(Json{{"findings", findings}, {"summary", buildCircuitSummary(circuit)}}) << "\n";
  });

  auto verifyFile = std::make_shared<std::string>();
  auto challengeFile = std::make_shared<std::string>();
  auto* verify = app.add_subcommand(
      "verify", "Check the circuit of FILE against a challenge; exit 0 when it passes, 1 when not, 2 on bad input");
  verify->add_option("FILE", *verifyFile, "A circuit document, or a project export (its active circuit)")->required();
  verify
      ->add_option("CHALLENGE", *challengeFile,
                   "A challenge record {\"title\", \"goal\", \"checks\"}, or a generate-challenge reply holding one")
      ->required();
  verify->callback([verifyFile, challengeFile] {
    const Circuit circuit = readCircuit(*verifyFile);
    const Challenge challenge = readChallenge(*challengeFile);
    const VerificationResult result = verifyChallenge(challenge, circuit);
    std::cout << dumpJson(toJson(result)) << "\n";
    // Thrown after the print, so that the result of a failed challenge still reaches stdout;
    // runApp flushes it before returning the code.
    if (!result.passed) throw CLI::RuntimeError(1);
  });
}

}  // namespace vw::cli
