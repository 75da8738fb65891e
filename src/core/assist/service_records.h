// The assistant service's request and reply records, and their JSON forms; the challenge and
// reconstruction records have files of their own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "assist/challenge_record.h"
#include "assist/diagnostics.h"
#include "assist/reconstruction_record.h"
#include "model/expected.h"
#include "model/circuit.h"
#include "model/json_text.h"

namespace vw {

// --- Requests: each written as a JSON object with exactly these members, in this order ---

struct ChatMessage {
  std::string role;  // "user" or "assistant"
  std::string content;
  bool operator==(const ChatMessage&) const = default;
};

// The sketch of one ESP32 board of the circuit.
struct BoardSketch {
  std::string boardId;
  std::string code;
  bool operator==(const BoardSketch&) const = default;
};

struct ChatRequest {
  std::vector<ChatMessage> messages;  // oldest first, ending with the new user message
  std::string circuitSummary;
  // The sketches of the circuit's boards, so that answers can tell what they do (how fast an LED
  // blinks). Sent after `circuitSummary` when there are any; a service that does not know the member
  // ignores it.
  std::vector<BoardSketch> sketches;
  // The challenge open in the window, so that asking for help gets a hint about it, and the step of the
  // hint ladder the learner has reached on it (0 for the first hint). Sent as `challenge` and `hintStep`
  // after the other members, only while a challenge is open; a service that does not know them ignores them.
  std::optional<Challenge> challenge = {};
  std::optional<int> hintStep = {};
};

struct FindingBrief {
  std::string severity;
  std::string message;
};

struct DiagnoseRequest {
  std::string circuitSummary;
  std::vector<FindingBrief> findings;
};

struct ReviewCodeRequest {
  std::string code;
  // The circuit the board sits in, so the review can say which pins are wired. Sent after
  // `code` when present; a service that does not know the member ignores it.
  std::optional<std::string> circuitSummary;
};

struct NarrateRequest {
  std::vector<std::string> events;  // oldest first
  std::string circuitSummary;
  // When each event was seen (wall-clock milliseconds), so the service can tell how fast a part blinks.
  // Sent as `eventTimesMs` after the other members when not empty; a service that does not know it
  // ignores it.
  std::vector<double> eventTimesMs;
  // The circuit as it stood before the batch's first event, so the service can tell what changed (a switch
  // opened, a battery taken out). Sent as `previousCircuitSummary` last when present; a service that does
  // not know it ignores it.
  std::optional<std::string> previousCircuitSummary;
};

struct GenerateChallengeRequest {
  std::string goal;  // already trimmed
  std::string circuitSummary;
};

struct ReconstructCircuitRequest {
  std::string imageDataUrl;
};

// The sketch of every ESP32 board of the circuit, in circuit order (the empty text for a board without one).
std::vector<BoardSketch> boardSketchesOf(const Circuit& circuit);

Json toJson(const ChatMessage& message);
Json toJson(const ChatRequest& request);
Json toJson(const DiagnoseRequest& request);
Json toJson(const ReviewCodeRequest& request);
Json toJson(const NarrateRequest& request);
Json toJson(const GenerateChallengeRequest& request);
Json toJson(const ReconstructCircuitRequest& request);

// The findings reduced to what the service is told: severity and message, in list order.
std::vector<FindingBrief> briefFindings(const std::vector<Finding>& findings);

// --- Replies: the member each caller reads, absent when the record lacks it ---

struct ChatReply {
  std::optional<std::string> reply;
};
struct DiagnoseReply {
  std::optional<std::string> explanation;
};
struct ReviewCodeReply {
  std::optional<std::string> review;
};
struct NarrateReply {
  std::optional<std::string> narration;
};
struct GenerateChallengeReply {
  std::optional<Challenge> challenge;
  // Why a `challenge` member that is present could not be read.
  std::optional<std::string> challengeError;
};

// What the service can do, from a GET of its capabilities: whether it can read photos (a vision
// model behind it); absent when it does not say.
struct CapabilitiesReply {
  std::optional<bool> photoReconstruction;
};

ChatReply chatReplyFromJson(const Json& record);
CapabilitiesReply capabilitiesReplyFromJson(const Json& record);
DiagnoseReply diagnoseReplyFromJson(const Json& record);
ReviewCodeReply reviewCodeReplyFromJson(const Json& record);
NarrateReply narrateReplyFromJson(const Json& record);
GenerateChallengeReply generateChallengeReplyFromJson(const Json& record);

}  // namespace vw
