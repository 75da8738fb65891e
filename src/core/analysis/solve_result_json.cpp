// The JSON form of a solve result, as voltwick-sim prints it.
#include "analysis/solve_result_json.h"

#include "analysis/netlist.h"

namespace vw {

void writeSolveResultMembers(JsonWriter& writer, const SolveResult& result) {
  writer.key("converged");
  writer.boolean(result.converged);
  // The error member needs both conditions: a failed solve without a text leaves the key out
  // rather than writing an empty one.
  if (!result.converged && result.error) {
    writer.key("error");
    writer.string(*result.error);
  }
  writer.key("nodeVoltages");
  writer.beginObject();
  for (size_t i = 0; i < result.nodeVoltages.size(); ++i) {
    // A node without a voltage is left out, but i still advances, so the remaining names keep
    // their node index. With voltages on nodes 0 and 2 only, those two names appear and node 1 has
    // no key.
    if (!result.nodeVoltages[i]) continue;
    writer.key(CircuitGraph::nodeName(static_cast<int>(i)));
    writer.number(*result.nodeVoltages[i]);
  }
  writer.endObject();
  writer.key("branchCurrents");
  writer.beginObject();
  for (const auto& [id, amps] : result.branchCurrents) {
    writer.key(id);
    writer.number(amps);
  }
  writer.endObject();
  writer.key("brokenComponentIds");
  writer.beginArray();
  for (const auto& id : result.brokenComponentIds) writer.string(id);
  writer.endArray();
}

std::string solveResultText(const SolveResult& result) {
  std::string out;
  JsonWriter writer(out);
  writer.beginObject();
  writeSolveResultMembers(writer, result);
  writer.endObject();
  return out;
}

}  // namespace vw
