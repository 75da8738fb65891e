// The assistant service's request and reply records, and their JSON forms.
#include "assist/service_records.h"

namespace vw {

// Needs circuit.components to be set, as it is dereferenced unchecked. Ids and code are copied, so
// the result does not depend on the circuit staying alive.
std::vector<BoardSketch> boardSketchesOf(const Circuit& circuit) {
  std::vector<BoardSketch> out;
  for (const auto& c : *circuit.components) {
    if (c->type != "esp32") continue;
    // A null pointer here means the board has no code text; it still gets an entry, so the service
    // learns that the board exists.
    const std::string* code = c->properties.text("code");
    out.push_back({c->id, code ? *code : std::string()});
  }
  return out;
}

Json toJson(const ChatMessage& message) { return Json{{"role", message.role}, {"content", message.content}}; }

Json toJson(const ChatRequest& request) {
  Json messages = Json::array();
  for (const auto& m : request.messages) messages.push_back(toJson(m));
  Json body{{"messages", messages}, {"circuitSummary", request.circuitSummary}};
  if (!request.sketches.empty()) {
    Json sketches = Json::array();
    for (const auto& s : request.sketches) sketches.push_back(Json{{"boardId", s.boardId}, {"code", s.code}});
    body["sketches"] = std::move(sketches);
  }
  if (request.challenge) {
    body["challenge"] = toJson(*request.challenge);
    if (request.hintStep) body["hintStep"] = *request.hintStep;
  }
  return body;
}

Json toJson(const DiagnoseRequest& request) {
  Json findings = Json::array();
  for (const auto& f : request.findings) findings.push_back(Json{{"severity", f.severity}, {"message", f.message}});
  return Json{{"circuitSummary", request.circuitSummary}, {"findings", findings}};
}

Json toJson(const ReviewCodeRequest& request) {
  Json body{{"code", request.code}};
  // Tests presence, not content: a summary that is present but empty is still sent.
  if (request.circuitSummary) body["circuitSummary"] = *request.circuitSummary;
  return body;
}

Json toJson(const NarrateRequest& request) {
  Json events = Json::array();
  for (const auto& e : request.events) events.push_back(e);
  Json body{{"events", events}, {"circuitSummary", request.circuitSummary}};
  if (!request.eventTimesMs.empty()) {
    Json times = Json::array();
    for (const double t : request.eventTimesMs) times.push_back(t);
    body["eventTimesMs"] = times;
  }
  if (request.previousCircuitSummary) body["previousCircuitSummary"] = *request.previousCircuitSummary;
  return body;
}

Json toJson(const GenerateChallengeRequest& request) {
  return Json{{"goal", request.goal}, {"circuitSummary", request.circuitSummary}};
}

// The inner braces make a name and value pair, hence an object; a single pair of braces would
// build a two-element array.
Json toJson(const ReconstructCircuitRequest& request) { return Json{{"imageDataUrl", request.imageDataUrl}}; }

std::vector<FindingBrief> briefFindings(const std::vector<Finding>& findings) {
  std::vector<FindingBrief> brief;
  brief.reserve(findings.size());
  for (const auto& f : findings) brief.push_back({f.severity, f.message});
  return brief;
}

ChatReply chatReplyFromJson(const Json& record) { return {jsonTextMember(record, "reply")}; }

CapabilitiesReply capabilitiesReplyFromJson(const Json& record) {
  const Json* member = jsonMember(record, "photoReconstruction");
  // Just a real boolean counts: 1 or "true" leaves the answer absent, which callers can tell apart
  // from a plain false.
  if (!member || !member->is_boolean()) return {};
  return {member->get<bool>()};
}
DiagnoseReply diagnoseReplyFromJson(const Json& record) { return {jsonTextMember(record, "explanation")}; }
ReviewCodeReply reviewCodeReplyFromJson(const Json& record) { return {jsonTextMember(record, "review")}; }
NarrateReply narrateReplyFromJson(const Json& record) { return {jsonTextMember(record, "narration")}; }

// Has three outcomes: both fields empty when no challenge was sent, challenge set when it was
// read, or challengeError set when reading failed. The two are never set together.
GenerateChallengeReply generateChallengeReplyFromJson(const Json& record) {
  GenerateChallengeReply reply;
  const Json* c = jsonMember(record, "challenge");
  // An explicit null counts as no challenge, so it gives no error text.
  if (!c || c->is_null()) return reply;
  auto challenge = challengeFromJson(*c);
  if (challenge) {
    reply.challenge = std::move(*challenge);
  } else {
    reply.challengeError = challenge.error();
  }
  return reply;
}

}  // namespace vw
