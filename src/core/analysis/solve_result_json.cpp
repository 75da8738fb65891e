// The JSON form of a solve result, as voltwick-sim prints it.
#include "analysis/solve_result_json.h"

#include "analysis/netlist.h"

namespace vw {

Json solveResultToJson(const SolveResult& result) {
  Json j = Json::object();
  j["converged"] = result.converged;
  if (!result.converged && result.error) j["error"] = *result.error;
  // Node names and branch ids are unique, so entries are appended without the
  // object's look-up of an existing key, which would make a large result quadratic.
  Json volts = Json::object();
  auto& voltEntries = volts.get_ref<Json::object_t&>();
  voltEntries.reserve(result.nodeVoltages.size());
  for (size_t i = 0; i < result.nodeVoltages.size(); ++i) {
    if (result.nodeVoltages[i]) voltEntries.emplace_back(CircuitGraph::nodeName(static_cast<int>(i)), *result.nodeVoltages[i]);
  }
  j["nodeVoltages"] = std::move(volts);
  Json currents = Json::object();
  auto& currentEntries = currents.get_ref<Json::object_t&>();
  currentEntries.reserve(result.branchCurrents.size());
  for (const auto& [id, amps] : result.branchCurrents) currentEntries.emplace_back(id, amps);
  j["branchCurrents"] = std::move(currents);
  Json broken = Json::array();
  for (const auto& id : result.brokenComponentIds) broken.push_back(id);
  j["brokenComponentIds"] = std::move(broken);
  return j;
}

}  // namespace vw
