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

// The forward voltage the solver gives an LED of the colour (red's when the colour is unknown).
inline double ledForwardVoltsOrRed(std::string_view color) {
  return ledForwardVolts(color).value_or(*ledForwardVolts("red"));
}

// The answer to the last user message of the conversation, about the studied circuit; sketches are
// its boards' sketches, run when a question asks what they do.
std::string answerChat(const std::vector<ChatMessage>& messages, const CircuitStudy& study,
                       const std::vector<BoardSketch>& sketches = {});

// Each finding in plain words with its fix, dangers first and causes before their consequences,
// then what keeps a part dark; with nothing to say, what the circuit does.
std::string explainFindings(const std::vector<FindingBrief>& findings, const CircuitStudy& study);

// The event texts of live narration told as what is happening ("the LED is blinking about once a
// second"), in order, with the problems the circuit still has. Parts are named as the learner sees
// them ("the second LED") from the studied circuit.
std::string narrateEvents(const std::vector<std::string>& events, std::string_view circuitSummary = {});
std::string narrateEvents(const std::vector<std::string>& events, const CircuitStudy& study);

}  // namespace vw
