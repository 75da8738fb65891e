// Fuzzes the assistant service's answering side: every endpoint's request reader and answers, and the summary reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "assist/assistant_service.h"
#include "assist/circuit_study.h"
#include "assist/summary_reader.h"
#include "model/json_text.h"

namespace {

// Keeps the answers' solves small: the reader takes at most 60 parts, but a
// long body would only slow the search down.
constexpr size_t LARGEST_INPUT = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > LARGEST_INPUT) return 0;
  const unsigned mode = data[0] % 10;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode < 6) {
    // The raw body of a request, answered as for a model too.
    (void)vw::answerServiceRequest(vw::SERVICE_ENDPOINTS[mode], rest, vw::AnswerSettings{true, {}});
  } else if (mode == 6) {
    // The input as a summary: read, solved, and talked about.
    (void)vw::readCircuitSummary(rest);
    const std::string text(rest);
    for (const char* question : {"why is my LED dark?", "what is the current through the resistor?",
                                 "which resistor does my LED need?", "what does my circuit do?"}) {
      const vw::Json body = {{"messages", vw::Json::array({vw::Json{{"role", "user"}, {"content", question}}})},
                             {"circuitSummary", text}};
      (void)vw::answerServiceRequest(vw::ServiceEndpoint::Chat, vw::dumpJson(body));
    }
    (void)vw::answerServiceRequest(vw::ServiceEndpoint::Diagnose,
                                   vw::dumpJson(vw::Json{{"circuitSummary", text}, {"findings", vw::Json::array()}}));
    (void)vw::answerServiceRequest(vw::ServiceEndpoint::GenerateChallenge,
                                   vw::dumpJson(vw::Json{{"goal", "a switch and two leds in parallel"}, {"circuitSummary", text}}));
  } else if (mode == 7) {
    // The input as a sketch to review, alone and beside a board.
    const std::string code(rest);
    (void)vw::answerServiceRequest(vw::ServiceEndpoint::ReviewCode, vw::dumpJson(vw::Json{{"code", code}}));
    (void)vw::answerServiceRequest(
        vw::ServiceEndpoint::ReviewCode,
        vw::dumpJson(vw::Json{{"code", code},
                              {"circuitSummary", "1 component(s):\n- ESP32 (Arduino-compatible) (id e), terminals on nodes: D4=n0, D13=n1"}}));
  } else if (mode == 8) {
    // The input as the events of a narration and as a chat question.
    const std::string text(rest);
    (void)vw::answerServiceRequest(vw::ServiceEndpoint::Narrate,
                                   vw::dumpJson(vw::Json{{"events", vw::Json::array({text, text})}, {"circuitSummary", ""}}));
    (void)vw::answerServiceRequest(
        vw::ServiceEndpoint::Chat,
        vw::dumpJson(vw::Json{{"messages", vw::Json::array({vw::Json{{"role", "user"}, {"content", text}}})},
                              {"circuitSummary", "1 component(s):\n- LED (id l), value: red, terminals on nodes: n0, n1"}}));
  } else {
    // The input as a model's answer.
    (void)vw::usableModelText(rest);
    (void)vw::usableModelChallenge(rest);
    (void)vw::usableModelReconstruction(rest);
  }
  return 0;
}
