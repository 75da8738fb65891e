// The JSON form of a solve result, as voltwick-sim prints it.
#include "analysis/solve_result_json.h"

#include "analysis/netlist.h"

namespace vw {

Json solveResultToJson(const SolveResult& result) {
  Json j = Json::object();
  j["converged"] = result.converged;
  if (!result.converged && result.error) j["error"] = *result.error;
  Json volts = Json::object();
  for (size_t i = 0; i < result.nodeVoltages.size(); ++i) {
    if (result.nodeVoltages[i]) volts[CircuitGraph::nodeName(static_cast<int>(i))] = *result.nodeVoltages[i];
  }
  j["nodeVoltages"] = std::move(volts);
  Json currents = Json::object();
  for (const auto& [id, amps] : result.branchCurrents) currents[id] = amps;
  j["branchCurrents"] = std::move(currents);
  Json broken = Json::array();
  for (const auto& id : result.brokenComponentIds) broken.push_back(id);
  j["brokenComponentIds"] = std::move(broken);
  return j;
}

}  // namespace vw
