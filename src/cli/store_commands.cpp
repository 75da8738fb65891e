// voltwick-sim projects, import, export and run --store: moving projects in and out of a store from scripts.
#include "store_commands.h"
#include "cli_app.h"
#include "cli_message.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>

#include "state/circuit_file.h"
#include "model/json_text.h"
#include "runtime/step_result_json.h"
#include "state/app_store.h"
#include "state/project_file.h"
#include "state/sqlite_store.h"

namespace vw::cli {

namespace {

// Opens a project store and lists, imports, exports or ticks its projects, printing the results to
// stdout. Each operation builds an OpenedStore, which loads the projects through AppStore and
// throws when the store cannot be opened or a write error is recorded. Failures end in fail, which
// throws CLI::RuntimeError with 2 for file and store trouble and 1 for a refused import or an
// unknown project id. A tick goes through AppStore to RecordingStepper, and runStoreTicks reads
// the results back from its map.
[[noreturn]] void fail(int code, const std::string& message) {
  if (!message.empty()) printError(message);
  throw CLI::RuntimeError(code);
}

// Keeps each circuit's latest step result, so that a tick can be printed per circuit.
class RecordingStepper final : public CircuitStepper {
 public:
  StepResult step(const std::string& circuitId, const Circuit& circuit, double nowMs) override {
    StepResult result = inner_.step(circuitId, circuit, nowMs);
    latest[circuitId] = result;
    return result;
  }
  void drop(const std::string& circuitId) override {
    inner_.drop(circuitId);
    latest.erase(circuitId);
  }
  std::map<std::string, StepResult> latest;

 private:
  CoSimulationStepper inner_;
};

// A store opened on STORE with its projects loaded, as the program finds them at start.
struct OpenedStore {
  std::unique_ptr<SqliteStore> database;
  ManualScheduler clock;
  RandomIdSource ids;
  RecordingStepper stepper;
  // Declared last so that it is destroyed first, while the database, clock, ids and stepper it was
  // built on still exist.
  std::unique_ptr<AppStore> store;

  // The clock is set to wall time in whole milliseconds since the epoch; tick time stamps come
  // from runStoreTicks instead.
  explicit OpenedStore(const std::string& path)
      : clock(static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count())) {
    auto opened = SqliteStore::open(path);
    if (!opened) fail(2, opened.error());
    database = std::move(*opened);
    store = std::make_unique<AppStore>(*database, clock, ids, stepper);
    store->initProjects();
    if (const auto& kept = store->keptUnreadableKey()) {
      // Goes to stderr so that a script reading stdout sees only results; the command then carries
      // on with the new list.
      std::cerr << "voltwick-sim: the stored project list could not be read; its text was set aside under \""
                << *kept << "\" and a new list was started\n";
    }
    checkWrites();
  }
  void checkWrites() const {
    if (store->lastWriteError()) fail(2, *store->lastWriteError());
  }
};

Json projectSummary(const Project& p, bool open) {
  Json j = Json::object();
  j["id"] = p.id;
  j["name"] = p.name;
  j["updatedAt"] = p.updatedAt;
  Json circuits = Json::array();
  for (const auto& c : p.circuits) {
    Json cj = Json::object();
    cj["id"] = c.id;
    cj["name"] = c.name;
    cj["components"] = c.circuit.components->size();
    cj["wires"] = c.circuit.wires->size();
    circuits.push_back(std::move(cj));
  }
  j["circuits"] = std::move(circuits);
  j["open"] = open;
  return j;
}

}  // namespace

void addStoreCommands(CLI::App& app) {
  auto path = std::make_shared<std::string>();
  auto file = std::make_shared<std::string>();
  auto projectId = std::make_shared<std::string>();

  auto* projects = app.add_subcommand("projects", "Print one JSON object per project of STORE, in list order");
  projects->add_option("STORE", *path, "The store's database file (created when missing)")->required();
  projects->callback([path] {
    OpenedStore opened(*path);
    const AppState& s = opened.store->state();
    for (const auto& p : *s.projects) std::cout << dumpJson(projectSummary(*p, s.activeProjectId == p->id)) << "\n";
  });

  auto* importCmd = app.add_subcommand("import", "Add the project of an export FILE to STORE and print its new id");
  importCmd->add_option("STORE", *path, "The store's database file (created when missing)")->required();
  importCmd->add_option("FILE", *file, "A project export file")->required();
  importCmd->callback([path, file] {
    // Read before the store is opened, so a file that cannot be read fails without creating a
    // database.
    auto text = readFileText(*file, MAX_CIRCUIT_FILE_BYTES);
    if (!text) fail(2, text.error());
    OpenedStore opened(*path);
    auto id = opened.store->importProject(*text);
    if (!id) fail(1, INVALID_EXPORT_MESSAGE);
    // The id is printed only when no write error is recorded, so a script does not take an unsaved
    // project for imported.
    opened.checkWrites();
    std::cout << *id << "\n";
  });

  auto* exportCmd = app.add_subcommand("export", "Print the export file of a project of STORE (the open one by default)");
  exportCmd->add_option("STORE", *path, "The store's database file (created when missing)")->required();
  exportCmd->add_option("PROJECT_ID", *projectId, "The project's id");
  exportCmd->callback([path, projectId] {
    OpenedStore opened(*path);
    // An omitted PROJECT_ID leaves the string empty, which selects the open project; with none
    // open, the export is tried with an empty id.
    const std::string id = projectId->empty() ? opened.store->state().activeProjectId.value_or("") : *projectId;
    auto text = opened.store->exportProject(id);
    if (!text) fail(1, "no project has the id " + id);
    std::cout << *text << "\n";
  });
}

void runStoreTicks(const std::string& storePath, long long ticks, double periodMs) {
  OpenedStore opened(storePath);
  AppStore& store = *opened.store;
  for (long long k = 0; k < ticks; ++k) {
    const double tMs = static_cast<double>(k) * periodMs;
    opened.stepper.latest.clear();
    store.tickSimulation(tMs);
    const Project* project = store.state().activeProject();
    if (!project) break;
    for (const auto& c : project->circuits) {
      auto it = opened.stepper.latest.find(c.id);
      if (it != opened.stepper.latest.end()) std::cout << stepResultText(k, tMs, c.id, it->second) << "\n";
    }
    requireStandardOutput();
  }
}

}  // namespace vw::cli
