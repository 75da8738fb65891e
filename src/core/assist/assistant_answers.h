// Rule-based answers of the assistant service: chat, finding explanations and narration, from the solved circuit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assist/circuit_study.h"
#include "assist/service_records.h"
#include "model/catalogue.h"

namespace vw {

// The series resistor for an LED of the colour on the supply: the next common
// value up from the one giving LED_TARGET_AMPS, kept inside the LED series
// resistor range; nothing when the supply cannot light the LED.
inline constexpr double LED_TARGET_AMPS = 0.015;
struct LedResistorChoice {
  double ohms = 0;
  double exactOhms = 0;    // (supply - forward voltage) / target current
  double forwardVolts = 0;
  double amps = 0;         // the LED current with the chosen resistor
};
std::optional<LedResistorChoice> chooseLedResistor(double supplyVolts, std::string_view color);

// The forward voltage the solver gives an LED of the colour (red's when the colour is unknown).
inline double ledForwardVoltsOrRed(std::string_view color) {
  return ledForwardVolts(color).value_or(*ledForwardVolts("red"));
}

// The answer to the last user message of the conversation, about the studied circuit.
std::string answerChat(const std::vector<ChatMessage>& messages, const CircuitStudy& study);

// Each finding in plain words with its fix, most serious first; with none, what the circuit does.
std::string explainFindings(const std::vector<FindingBrief>& findings, const CircuitStudy& study);

// The event texts of live narration as one or two sentences, in order. Parts of one
// kind are told apart by their place in the circuit summary ("the second LED").
std::string narrateEvents(const std::vector<std::string>& events, std::string_view circuitSummary = {});

}  // namespace vw
