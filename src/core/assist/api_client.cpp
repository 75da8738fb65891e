// The assistant service client: requests over a transport, reply decoding, service errors and their user-facing texts.
#include "assist/api_client.h"

#include <memory>

namespace vw {

namespace {

// Folds ASCII letters only and by hand, so the result does not depend on the process locale.
// Header names compare equal whatever their case, as HTTP requires: "content-type" matches
// "Content-Type".
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

constexpr const char* RATE_LIMITED_TEXT = "You've sent a lot of requests -- wait a moment and try again.";
constexpr const char* UNREACHABLE_TEXT = "Could not reach the AI assistant. Check your connection and try again.";

// Runs a callback, keeping whatever it throws away from the transport that called it.
template <class T>
void deliver(const ApiCallback<T>& done, ApiResult<T> result) noexcept {
  // The function is noexcept, so an exception that got past this block would end the program. An
  // empty callback is accepted and does nothing.
  try {
    if (done) done(std::move(result));
  } catch (...) {
  }
}

// Sends a JSON body and hands the decoded reply record to read, which turns it into T.
template <class T, class Read>
void postJson(const ApiClient& client, std::string_view path, const Json& body, ApiCallback<T> done, Read read) {
  // Shared path of the POST calls. A failure is passed on unchanged and read is not called; on
  // success read gets the decoded record and may still return a failure of its own, as the circuit
  // reconstruction does.
  ApiRequestOptions options;
  options.body = dumpJson(body);
  apiRequest(client, path, std::move(options), [done = std::move(done), read](ApiResult<Json> result) {
    if (!result) {
      deliver<T>(done, result.error());
      return;
    }
    deliver<T>(done, read(*result));
  });
}

}  // namespace

std::vector<HttpHeader> requestHeaders(const ApiRequestOptions& options) {
  std::vector<HttpHeader> headers = options.headers;
  // The default content type goes in only with a body, so a GET without one sends just the
  // caller's headers.
  if (options.body) {
    bool hasContentType = false;
    for (const auto& h : headers) hasContentType = hasContentType || equalsIgnoringCase(h.name, "Content-Type");
    if (!hasContentType) headers.push_back({"Content-Type", "application/json"});
  }
  return headers;
}

Json replyRecord(std::string_view body) {
  auto parsed = parseJson(body);
  // Falling back to an empty object lets later code look up members without checking the kind
  // first. An HTML error page with status 502 thus becomes an ApiError of 502 with the code
  // "request_failed".
  if (!parsed || !parsed->is_object()) return Json::object();
  return std::move(*parsed);
}

ApiResult<Json> decodeReply(const Expected<HttpResponse>& response) {
  // No response at all is a TransportError, a bad status an ApiError. The message functions below
  // rely on that split to tell an unreachable service from one that refused.
  if (!response) return ApiFailure{TransportError{response.error()}};
  Json record = replyRecord(response->body);
  if (response->status < 200 || response->status > 299) {
    // A member called error that is not a string counts as absent, since get<std::string> would
    // throw on it.
    const auto it = record.find("error");
    const bool hasCode = it != record.end() && it->is_string();
    return ApiFailure{ApiError{response->status, hasCode ? it->get<std::string>() : std::string("request_failed")}};
  }
  return record;
}

void apiRequest(const ApiClient& client, std::string_view path, ApiRequestOptions options, ApiCallback<Json> done) {
  HttpRequest request;
  request.method = options.method;
  request.url = client.baseUrl + std::string(path);
  request.headers = requestHeaders(options);
  request.body = std::move(options.body);
  // The first answer counts; a transport that answers twice is not believed the second time.
  auto answered = std::make_shared<bool>(false);
  // The callback is shared because two places may need it: the reply handler and the catch blocks
  // below, which run when send itself throws. Moving it into the handler would leave the catch
  // blocks with nothing to call. Neither handler captures the client, so that object need not
  // outlive this call.
  auto callback = std::make_shared<ApiCallback<Json>>(std::move(done));
  try {
    client.transport.send(std::move(request), [answered, callback](Expected<HttpResponse> response) noexcept {
      if (std::exchange(*answered, true)) return;
      // The failure is set up first, so that a throw while decoding still leaves something to
      // deliver; the handler is noexcept and may not let it escape.
      ApiResult<Json> result = ApiFailure{TransportError{"the reply could not be read"}};
      try {
        result = decodeReply(response);
      } catch (...) {
      }
      deliver<Json>(*callback, std::move(result));
    });
  } catch (const std::exception& e) {
    // If the transport answered and then threw, the flag is already set and the exception is
    // dropped, so the caller does not hear twice.
    if (!std::exchange(*answered, true)) deliver<Json>(*callback, ApiFailure{TransportError{e.what()}});
  } catch (...) {
    if (!std::exchange(*answered, true)) deliver<Json>(*callback, ApiFailure{TransportError{"the request failed"}});
  }
}

void apiAiChat(const ApiClient& client, const ChatRequest& request, ApiCallback<ChatReply> done) {
  postJson<ChatReply>(client, CHAT_PATH, toJson(request), std::move(done),
                      [](const Json& r) { return ApiResult<ChatReply>(chatReplyFromJson(r)); });
}

void apiCapabilities(const ApiClient& client, ApiCallback<CapabilitiesReply> done) {
  ApiRequestOptions options;
  // The options default to POST, so the method has to be set; with no body, no Content-Type is
  // added.
  options.method = "GET";
  apiRequest(client, CAPABILITIES_PATH, std::move(options), [done = std::move(done)](ApiResult<Json> result) {
    if (!result) {
      deliver<CapabilitiesReply>(done, result.error());
      return;
    }
    deliver<CapabilitiesReply>(done, capabilitiesReplyFromJson(*result));
  });
}

void apiAiDiagnose(const ApiClient& client, const DiagnoseRequest& request, ApiCallback<DiagnoseReply> done) {
  postJson<DiagnoseReply>(client, DIAGNOSE_PATH, toJson(request), std::move(done),
                          [](const Json& r) { return ApiResult<DiagnoseReply>(diagnoseReplyFromJson(r)); });
}

void apiAiReviewCode(const ApiClient& client, const ReviewCodeRequest& request, ApiCallback<ReviewCodeReply> done) {
  postJson<ReviewCodeReply>(client, REVIEW_CODE_PATH, toJson(request), std::move(done),
                            [](const Json& r) { return ApiResult<ReviewCodeReply>(reviewCodeReplyFromJson(r)); });
}

void apiAiNarrate(const ApiClient& client, const NarrateRequest& request, ApiCallback<NarrateReply> done) {
  postJson<NarrateReply>(client, NARRATE_PATH, toJson(request), std::move(done),
                         [](const Json& r) { return ApiResult<NarrateReply>(narrateReplyFromJson(r)); });
}

void apiGenerateChallenge(const ApiClient& client, const GenerateChallengeRequest& request,
                          ApiCallback<GenerateChallengeReply> done) {
  postJson<GenerateChallengeReply>(
      client, GENERATE_CHALLENGE_PATH, toJson(request), std::move(done),
      [](const Json& r) { return ApiResult<GenerateChallengeReply>(generateChallengeReplyFromJson(r)); });
}

void apiReconstructCircuit(const ApiClient& client, const ReconstructCircuitRequest& request,
                           ApiCallback<Reconstruction> done) {
  postJson<Reconstruction>(client, RECONSTRUCT_CIRCUIT_PATH, toJson(request), std::move(done), [](const Json& r) {
    auto reconstruction = reconstructionFromJson(r);
    // The status was a success but the content was unusable. This is turned into an ApiError, not
    // a TransportError, so photoErrorMessage can ask for a clearer photo instead of blaming the
    // connection.
    if (!reconstruction) return ApiResult<Reconstruction>(ApiFailure{ApiError{200, "ai_invalid_response"}});
    return ApiResult<Reconstruction>(std::move(*reconstruction));
  });
}

std::string aiErrorMessage(const ApiFailure& failure) {
  // Null means the failure is a TransportError. That must be tested before the code is read, since
  // only an ApiError has one. A code with no text of its own falls to the general sentence.
  const ApiError* error = asApiError(failure);
  if (!error) return UNREACHABLE_TEXT;
  if (error->code == "rate_limited") return RATE_LIMITED_TEXT;
  if (error->code == "ai_unavailable") return "The AI assistant is temporarily unavailable. Please try again shortly.";
  return "Something went wrong talking to the AI assistant.";
}

std::string challengeErrorMessage(const ApiFailure& failure) {
  const ApiError* error = asApiError(failure);
  if (!error) return UNREACHABLE_TEXT;
  if (error->code == "rate_limited") return RATE_LIMITED_TEXT;
  return "Could not generate a challenge right now. Please try again.";
}

std::string photoErrorMessage(const ApiFailure& failure) {
  const ApiError* error = asApiError(failure);
  if (!error) return UNREACHABLE_TEXT;
  if (error->code == "rate_limited") return RATE_LIMITED_TEXT;
  if (error->code == "ai_invalid_response") return "The AI's response couldn't be understood. Try a clearer photo.";
  return "Could not reconstruct a circuit from that photo. Please try again.";
}

std::string narrationErrorMessage(const ApiFailure& failure) {
  const ApiError* error = asApiError(failure);
  // Narration has no separate text for an unreachable service: a null error fails this test and
  // gets the general sentence below.
  if (error && error->code == "rate_limited") return "Narrating too fast -- I'll catch the next change instead.";
  return "Could not narrate that change.";
}

}  // namespace vw
