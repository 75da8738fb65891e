// Shared pieces of the assistant tests: a scripted transport, an in-memory key-value store and solve results by hand.
#pragma once

#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/dc_solver.h"
#include "assist/api_client.h"
#include "model/circuit_json.h"
#include "state/key_value_store.h"

namespace vw::test {

// Keeps every request and answers them only when told, oldest first, as the
// host's asynchronous HTTP client would.
class ScriptedTransport final : public HttpTransport {
 public:
  void send(HttpRequest request, std::function<void(Expected<HttpResponse>)> done) override {
    requests.push_back(request);
    pending_.push_back(std::move(done));
  }
  // Answers the oldest request still waiting. Returns false when none waits.
  bool reply(int status, const std::string& body) { return answer(HttpResponse{status, body}); }
  bool failTransport(const std::string& message) { return answer(Error{message}); }
  size_t waiting() const { return pending_.size(); }
  // The JSON body of request i, parsed.
  Json body(size_t i) const { return *parseJson(requests.at(i).body.value_or("null")); }

  std::vector<HttpRequest> requests;

 private:
  bool answer(Expected<HttpResponse> response) {
    if (pending_.empty()) return false;
    auto done = std::move(pending_.front());
    pending_.pop_front();
    done(std::move(response));
    return true;
  }
  std::deque<std::function<void(Expected<HttpResponse>)>> pending_;
};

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

// An example circuit of the project; of a project export, its first circuit.
inline Circuit exampleCircuit(const std::string& name) {
  std::ifstream in(std::string(VOLTWICK_SOURCE_DIR "/examples/") + name);
  std::stringstream text;
  text << in.rdbuf();
  auto json = parseJson(text.str());
  auto circuit = json && json->contains("circuits") ? parseCircuit(dumpJson((*json)["circuits"][0]["circuit"]))
                                                    : parseCircuit(text.str());
  EXPECT_TRUE(circuit.ok()) << name;
  return circuit ? *circuit : Circuit();
}

inline SolveResult failedSolve(std::optional<std::string> error) {
  SolveResult r;
  r.converged = false;
  r.error = std::move(error);
  return r;
}

}  // namespace vw::test
