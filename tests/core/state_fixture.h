// Shared pieces of the application-state tests: temporary databases, counted writes and a store under a manual clock.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "state/app_store.h"
#include "state/sqlite_store.h"

namespace vw::test {

// A database path in a fresh temporary folder, removed with the folder.
class TempDatabase {
 public:
  TempDatabase() {
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("voltwick-state-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
  }
  ~TempDatabase() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path() const { return (dir_ / "store.db").string(); }
  std::filesystem::path dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

inline std::unique_ptr<SqliteStore> openStore(const std::string& path) {
  auto store = SqliteStore::open(path);
  EXPECT_TRUE(store.ok()) << (store ? "" : store.error());
  return store ? std::move(*store) : nullptr;
}

// Passes everything to the real store and counts the writes of each key.
class CountingStore final : public KeyValueStore {
 public:
  explicit CountingStore(KeyValueStore& inner) : inner_(inner) {}
  Expected<std::optional<std::string>> read(std::string_view key) override { return inner_.read(key); }
  Expected<void> write(std::string_view key, std::string_view value) override {
    ++writes[std::string(key)];
    return inner_.write(key, value);
  }
  Expected<void> remove(std::string_view key) override { return inner_.remove(key); }
  Expected<void> writeTransaction(const std::function<Expected<void>()>& body) override {
    return inner_.writeTransaction(body);
  }
  std::uint64_t othersChangeMark() override { return inner_.othersChangeMark(); }
  std::map<std::string, int> writes;

 private:
  KeyValueStore& inner_;
};

// "id-1", "id-2", ... in order.
class SequenceIds final : public IdSource {
 public:
  std::string newId() override { return "id-" + std::to_string(++n_); }

 private:
  int n_ = 0;
};

// Counts the steps and drops of each circuit and solves like the real step.
class RecordingStepper final : public CircuitStepper {
 public:
  StepResult step(const std::string& circuitId, const Circuit& circuit, double nowMs) override {
    steps.push_back({circuitId, nowMs});
    StepResult r = solver_.step(circuitId, circuit, nowMs);
    if (auto it = serialPerStep.find(circuitId); it != serialPerStep.end()) {
      r.newSerialLines = std::make_shared<const SerialMap>(it->second);
    }
    return r;
  }
  void drop(const std::string& circuitId) override { drops.push_back(circuitId); }

  std::vector<std::pair<std::string, double>> steps;
  std::vector<std::string> drops;
  std::map<std::string, SerialMap> serialPerStep;  // lines each step of a circuit prints

 private:
  SolveOnlyStepper solver_;
};

inline constexpr double START_WALL_MS = 1'700'000'000'000;

// A circuit store over a real temporary database and a manual clock.
struct StoreFixture : ::testing::Test {
  TempDatabase db;
  std::unique_ptr<SqliteStore> sqlite = openStore(db.path());
  CountingStore storage{*sqlite};
  ManualScheduler clock{START_WALL_MS};
  SequenceIds ids;
  RecordingStepper stepper;
  std::unique_ptr<AppStore> store = std::make_unique<AppStore>(storage, clock, ids, stepper);

  const AppState& state() const { return store->state(); }
  const Project& openProject() const { return *state().activeProject(); }
  std::string stored(const std::string& key) { return storage.get(key).value_or("<missing>"); }
  int writes(const std::string& key) { return storage.writes[key]; }
  // A new store over the same database, as at the next start of the program.
  void restart() {
    store.reset();
    store = std::make_unique<AppStore>(storage, clock, ids, stepper);
    store->initProjects();
  }
};

}  // namespace vw::test
