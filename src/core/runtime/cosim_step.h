// The co-simulation step: advances every board of a circuit, turns their pins into drives, solves, and binds displays.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/dc_solver.h"
#include "model/circuit.h"
#include "model/shared_value.h"
#include "runtime/esp32_runtime.h"
#include "runtime/oled_framebuffer.h"

namespace vw {

struct RgbActivity {
  double r = 0;
  double g = 0;
  double b = 0;
  bool operator==(const RgbActivity&) const = default;
};

using SerialLines = std::vector<std::string>;
using OledFramebufferMap = IdMap<OledFramebufferPtr>;    // OLED component id -> committed frame
using Esp32ErrorMap = IdMap<std::optional<std::string>>;  // board id -> error text, or none
using Esp32ErrorLineMap = IdMap<std::optional<int>>;      // board id -> sketch line of its error, or none
using SerialMap = IdMap<SerialLines>;                     // board id -> serial lines
using RgbActivityMap = IdMap<RgbActivity>;                // RGB LED id -> channel levels 0..1

// What one step of a circuit gives: shared values that the store and the
// history keep without copying.
struct StepResult {
  Shared<SolveResult> solveResult = emptyValue<SolveResult>();
  Shared<OledFramebufferMap> oledFramebuffers = emptyValue<OledFramebufferMap>();
  Shared<Esp32ErrorMap> esp32Errors = emptyValue<Esp32ErrorMap>();
  Shared<Esp32ErrorLineMap> esp32ErrorLines = emptyValue<Esp32ErrorLineMap>();
  Shared<SerialMap> newSerialLines = emptyValue<SerialMap>();
  Shared<RgbActivityMap> rgbActivity = emptyValue<RgbActivityMap>();
};

// The kept lines with each board's new lines appended, cut to the last
// SERIAL_LOG_MAX_LINES; boards without new lines keep their lists.
SerialMap appendSerialLines(const SerialMap& kept, const SerialMap& newLines);

// The boards' runtimes and the last converged node voltages of every circuit
// it has stepped. Nothing of it is saved.
class CoSimulation {
 public:
  StepResult stepCircuit(const std::string& circuitId, const Circuit& circuit, double nowMs);
  void dropCircuitRuntimes(const std::string& circuitId);
  // Whether a board of the circuit has a runtime (for tests and the interface).
  bool hasRuntime(const std::string& circuitId, const std::string& boardId) const;

 private:
  struct CircuitState {
    std::map<std::string, std::unique_ptr<Esp32Runtime>> boards;
    std::vector<std::optional<double>> lastNodeVoltages;
  };
  std::map<std::string, CircuitState> circuits_;
};

}  // namespace vw
