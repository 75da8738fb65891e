// The assistant service client: requests over a transport, reply decoding, service errors and their user-facing texts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assist/service_records.h"
#include "model/expected.h"
#include "model/json_text.h"

namespace vw {

struct HttpHeader {
  std::string name;
  std::string value;
  bool operator==(const HttpHeader&) const = default;
};

struct HttpRequest {
  std::string method;
  std::string url;
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;
};

struct HttpResponse {
  int status = 0;
  std::string body;  // the whole body, as bytes
};

// How requests reach the service. The desktop program sends them through the
// host's HTTP client, which admits only URLs inside its scope. done runs once,
// later, on the interface thread, with the reply or with why none came.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual void send(HttpRequest request, std::function<void(Expected<HttpResponse>)> done) = 0;
};

// The service answered with a status outside 200-299. Its message is the code.
struct ApiError {
  int status = 0;
  std::string code;  // the reply's `error` text, or "request_failed"
  const std::string& message() const { return code; }
  bool operator==(const ApiError&) const = default;
};

// No answer came from the service: no connection, a refused URL, a transport error.
struct TransportError {
  std::string message;
  bool operator==(const TransportError&) const = default;
};

using ApiFailure = std::variant<ApiError, TransportError>;

// The decoded reply, or the failure; error() gives the ApiFailure.
template <class T>
using ApiResult = Expected<T, ApiFailure>;
template <class T>
using ApiCallback = std::function<void(ApiResult<T>)>;

inline const ApiError* asApiError(const ApiFailure& failure) { return std::get_if<ApiError>(&failure); }

struct ApiClient {
  HttpTransport& transport;
  // The service's address without a trailing slash; a request's URL is it followed by the path.
  // Empty: the URL is the path alone, for a transport that knows where the service is (the window's
  // finds the service it started, or the one the learner named, only when a request goes out).
  std::string baseUrl;
};

struct ApiRequestOptions {
  std::string method = "POST";
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;
};

// The headers that go out: the caller's, plus "Content-Type: application/json"
// when there is a body and the caller gave no Content-Type (in any letter case).
std::vector<HttpHeader> requestHeaders(const ApiRequestOptions& options);

// The record a reply body stands for: the parsed object, or an empty object
// when the body is not a JSON object.
Json replyRecord(std::string_view body);

// A reply as the callers see it: the record on a 2xx status, otherwise an
// ApiError carrying the record's `error` text when it is one.
ApiResult<Json> decodeReply(const Expected<HttpResponse>& response);

// Sends base URL + path. The callback runs once, with the decoded reply.
void apiRequest(const ApiClient& client, std::string_view path, ApiRequestOptions options, ApiCallback<Json> done);

inline constexpr std::string_view CHAT_PATH = "/api/ai/chat";
inline constexpr std::string_view DIAGNOSE_PATH = "/api/ai/diagnose";
inline constexpr std::string_view REVIEW_CODE_PATH = "/api/ai/review-code";
inline constexpr std::string_view NARRATE_PATH = "/api/ai/narrate";
inline constexpr std::string_view GENERATE_CHALLENGE_PATH = "/api/ai/generate-challenge";
inline constexpr std::string_view RECONSTRUCT_CIRCUIT_PATH = "/api/ai/reconstruct-circuit";
// A GET: what the service can do. Older services answer it 404.
inline constexpr std::string_view CAPABILITIES_PATH = "/api/ai/capabilities";

void apiAiChat(const ApiClient& client, const ChatRequest& request, ApiCallback<ChatReply> done);
void apiAiDiagnose(const ApiClient& client, const DiagnoseRequest& request, ApiCallback<DiagnoseReply> done);
void apiAiReviewCode(const ApiClient& client, const ReviewCodeRequest& request, ApiCallback<ReviewCodeReply> done);
void apiAiNarrate(const ApiClient& client, const NarrateRequest& request, ApiCallback<NarrateReply> done);
void apiGenerateChallenge(const ApiClient& client, const GenerateChallengeRequest& request,
                          ApiCallback<GenerateChallengeReply> done);
// The whole reply is the reconstruction. A success reply whose lists are not
// lists fails as an ApiError with status 200 and the code "ai_invalid_response".
void apiReconstructCircuit(const ApiClient& client, const ReconstructCircuitRequest& request,
                           ApiCallback<Reconstruction> done);

void apiCapabilities(const ApiClient& client, ApiCallback<CapabilitiesReply> done);

// The texts users see for a failure, one function per column of features.
// Chat, diagnosis explanation and code review:
std::string aiErrorMessage(const ApiFailure& failure);
std::string challengeErrorMessage(const ApiFailure& failure);
std::string photoErrorMessage(const ApiFailure& failure);
std::string narrationErrorMessage(const ApiFailure& failure);

}  // namespace vw
