// The JSON form of one co-simulation step, as voltwick-sim run prints it.
#include "runtime/step_result_json.h"

#include "analysis/solve_result_json.h"

namespace vw {

Json stepResultToJson(long long tick, double tMs, const std::string& circuitId, const StepResult& step) {
  Json j = Json::object();
  j["tick"] = tick;
  j["tMs"] = tMs;
  j["circuitId"] = circuitId;
  const Json solve = solveResultToJson(*step.solveResult);
  for (auto it = solve.begin(); it != solve.end(); ++it) j[it.key()] = it.value();

  Json serial = Json::object();
  for (const auto& [id, lines] : *step.newSerialLines) serial[id] = lines;
  j["serial"] = std::move(serial);
  Json errors = Json::object();
  for (const auto& [id, error] : *step.esp32Errors) errors[id] = error ? Json(*error) : Json();
  j["errors"] = std::move(errors);
  Json rgb = Json::object();
  for (const auto& [id, c] : *step.rgbActivity) rgb[id] = Json{{"r", c.r}, {"g", c.g}, {"b", c.b}};
  j["rgb"] = std::move(rgb);
  Json oled = Json::object();
  for (const auto& [id, frame] : *step.oledFramebuffers) {
    Json texts = Json::array();
    if (frame) {
      for (const auto& command : frame->textCommands) texts.push_back(command.text);
    }
    oled[id] = Json{{"litPixels", frame ? frame->litPixels() : 0}, {"text", std::move(texts)}};
  }
  j["oled"] = std::move(oled);
  return j;
}

}  // namespace vw
