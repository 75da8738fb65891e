// Shared pieces of the assistant tests: the held transport, an in-memory key-value store and solve results by hand.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/dc_solver.h"
#include "assist/api_client.h"
#include "example_circuit.h"
#include "held_transport.h"
#include "model/circuit_json.h"
#include "state/key_value_store.h"

namespace vw::test {

// A key-value store in memory that counts its writes.
class MemoryStore final : public KeyValueStore {
 public:
  Expected<std::optional<std::string>> read(std::string_view key) override {
    const auto it = values.find(std::string(key));
    if (it == values.end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
  }
  Expected<void> write(std::string_view key, std::string_view value) override {
    ++writes;
    values[std::string(key)] = std::string(value);
    return {};
  }
  Expected<void> remove(std::string_view key) override {
    values.erase(std::string(key));
    return {};
  }

  std::map<std::string, std::string> values;
  int writes = 0;
};

// A converged solve result with the given branch currents.
inline SolveResult solvedWith(std::vector<std::pair<std::string, double>> currents) {
  SolveResult r;
  for (auto& [id, amps] : currents) r.branchCurrents.emplace_back(std::move(id), amps);
  return r;
}

inline SolveResult failedSolve(std::optional<std::string> error) {
  SolveResult r;
  r.converged = false;
  r.error = std::move(error);
  return r;
}

}  // namespace vw::test
