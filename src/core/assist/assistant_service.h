// The assistant service's answering side: reading each endpoint's request, answering it by rule, and checking a model's answer.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assist/circuit_study.h"
#include "assist/service_records.h"
#include "model/expected.h"
#include "model/json_text.h"

namespace vw {

enum class ServiceEndpoint { Chat, Diagnose, ReviewCode, Narrate, GenerateChallenge, ReconstructCircuit };

inline constexpr ServiceEndpoint SERVICE_ENDPOINTS[] = {
    ServiceEndpoint::Chat,     ServiceEndpoint::Diagnose,          ServiceEndpoint::ReviewCode,
    ServiceEndpoint::Narrate,  ServiceEndpoint::GenerateChallenge, ServiceEndpoint::ReconstructCircuit};

// Request bodies above this size are refused with 413.
inline constexpr size_t SERVICE_MAX_BODY_BYTES = 8 * 1024 * 1024;

// What one request may hold, so that answering takes time and memory in proportion to it. Beyond
// these the reply is 413 "request_too_large" with a message naming the limit.
inline constexpr size_t SERVICE_MAX_SUMMARY_BYTES = 256 * 1024;  // a circuit summary
inline constexpr size_t SERVICE_MAX_SKETCH_BYTES = 1024 * 1024;  // the largest sketch the compiler takes
inline constexpr size_t SERVICE_MAX_LIST_ENTRIES = 2000;         // messages, findings or events

// The error codes of the service's replies.
inline constexpr const char* ERROR_RATE_LIMITED = "rate_limited";              // 429
inline constexpr const char* ERROR_AI_UNAVAILABLE = "ai_unavailable";          // 503
inline constexpr const char* ERROR_AI_INVALID_RESPONSE = "ai_invalid_response";  // 502
inline constexpr const char* ERROR_INVALID_JSON = "invalid_json";              // 400
inline constexpr const char* ERROR_INVALID_REQUEST = "invalid_request";        // 400
inline constexpr const char* ERROR_TOO_LARGE = "request_too_large";            // 413
inline constexpr const char* ERROR_NOT_FOUND = "not_found";                    // 404
inline constexpr const char* ERROR_HOST_NOT_ALLOWED = "host_not_allowed";      // 403: Host names another server
inline constexpr const char* ERROR_ORIGIN_NOT_ALLOWED = "origin_not_allowed";  // 403: sent by a web page
inline constexpr const char* ERROR_METHOD_NOT_ALLOWED = "method_not_allowed";  // 405
inline constexpr const char* ERROR_UNSUPPORTED_MEDIA_TYPE = "unsupported_media_type";  // 415: not JSON
inline constexpr const char* ERROR_UNSUPPORTED_ENCODING = "unsupported_encoding";      // 415: a compressed body
inline constexpr const char* ERROR_HEADERS_TOO_LARGE = "headers_too_large";    // 431
inline constexpr const char* ERROR_BUSY = "busy";                              // 503: no connection free

// "/api/ai/chat" and so on.
std::string_view servicePath(ServiceEndpoint endpoint);
std::optional<ServiceEndpoint> serviceEndpointOf(std::string_view path);
// The reply member the client reads: "reply", "explanation", "review", "narration",
// "challenge"; empty for the reconstruction, whose whole reply is the record.
std::string_view replyMember(ServiceEndpoint endpoint);

struct ServiceReply {
  int status = 200;
  Json body = Json::object();
};

// {"error": code} with the status.
ServiceReply serviceError(int status, std::string_view code);

// A GET: {"photoReconstruction": bool}, whether a vision model can read photos.
inline constexpr std::string_view SERVICE_CAPABILITIES_PATH = "/api/ai/capabilities";
ServiceReply serviceCapabilities(bool photoReconstruction);

// A request read and answered by rule, with what a language model would need to
// improve on the answer.
struct RuleAnswer {
  ServiceReply reply;             // the rule-based reply, or the request's error
  bool answered = false;          // the request was read and reply is a 200
  std::string modelInstructions;  // what the model is asked to do (empty: no model for this request)
  std::string modelContext;       // the summary, solved numbers, rule answer and question
  std::string imageDataUrl;       // the photo, for the reconstruction
};

// How a caller wants requests answered.
struct AnswerSettings {
  // Fill in the model's instructions and context (only worth it when a model will be asked).
  bool forModel = false;
  // Where studies of summaries come from; studyCircuit when empty. A caller that
  // answers many requests about the same circuit can hand out remembered studies.
  std::function<std::shared_ptr<const CircuitStudy>(const std::string& summary)> study;
};

// Reads the body for the endpoint and answers it. A body that is not JSON is
// 400 "invalid_json"; a member missing or of the wrong type is 400
// "invalid_request"; a request past the limits above is 413 "request_too_large";
// a reconstruction without a vision model is 503 "ai_unavailable". Never throws.
RuleAnswer answerServiceRequest(ServiceEndpoint endpoint, std::string_view body, const AnswerSettings& settings = {});

// A model's text answer made ready to pass on: trimmed, code fences removed;
// nothing when it is empty, too long, not valid UTF-8 or looks like markup or a JSON record.
std::optional<std::string> usableModelText(std::string_view content);

// A model's challenge: a JSON object (optionally in a code fence) that reads as a
// challenge with at least one check, each with at least one expectation, every
// reference naming a catalogue type with a whole occurrence from 1, every
// comparator one of the four and every threshold a finite number.
Expected<Challenge> usableModelChallenge(std::string_view content);

// A model's reconstruction: a JSON object that reads as a reconstruction record.
Expected<Json> usableModelReconstruction(std::string_view content);

}  // namespace vw
