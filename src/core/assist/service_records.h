// The assistant service's request and reply records, and their JSON forms.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "assist/diagnostics.h"
#include "model/expected.h"
#include "model/json_text.h"

namespace vw {

// --- Requests: each written as a JSON object with exactly these members, in this order ---

struct ChatMessage {
  std::string role;  // "user" or "assistant"
  std::string content;
  bool operator==(const ChatMessage&) const = default;
};

struct ChatRequest {
  std::vector<ChatMessage> messages;  // oldest first, ending with the new user message
  std::string circuitSummary;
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
};

struct NarrateRequest {
  std::vector<std::string> events;  // oldest first
  std::string circuitSummary;
};

struct GenerateChallengeRequest {
  std::string goal;  // already trimmed
  std::string circuitSummary;
};

struct ReconstructCircuitRequest {
  std::string imageDataUrl;
};

Json toJson(const ChatMessage& message);
Json toJson(const ChatRequest& request);
Json toJson(const DiagnoseRequest& request);
Json toJson(const ReviewCodeRequest& request);
Json toJson(const NarrateRequest& request);
Json toJson(const GenerateChallengeRequest& request);
Json toJson(const ReconstructCircuitRequest& request);

// The findings reduced to what the service is told: severity and message, in list order.
std::vector<FindingBrief> briefFindings(const std::vector<Finding>& findings);

// --- Challenges ---

// The occurrence-th component (counted from 1) of the type, in circuit order.
struct ComponentRef {
  std::string type;
  double occurrence = 1;
};

struct SwitchSetting {
  ComponentRef ref;
  bool closed = false;
};

struct Expectation {
  ComponentRef ref;
  std::string metric;      // "current" for the branch current, anything else for the voltage across the part
  std::string comparator;  // ">", "<", ">=" or "<="; anything else never passes
  double thresholdAbs = 0;
  std::string description;
};

struct ChallengeCheck {
  std::string description;
  std::vector<SwitchSetting> switchSettings;
  std::vector<Expectation> expectations;
};

struct Challenge {
  std::string title;
  std::string goal;
  std::vector<ChallengeCheck> checks;
};

// Reads a challenge record. Missing texts read as empty and missing lists as
// empty; a member of the wrong type is an error that names it.
Expected<Challenge> challengeFromJson(const Json& json);
Json toJson(const ComponentRef& ref);
Json toJson(const Expectation& expectation);
Json toJson(const ChallengeCheck& check);
Json toJson(const Challenge& challenge);

// --- Photo reconstruction ---

struct ReconstructedComponent {
  std::string id;    // the service's own tag; a non-text tag is kept as its JSON text
  std::string type;  // likewise
  std::optional<Json> properties;  // set when the reply gave an object
};

struct ReconstructedConnection {
  std::string fromId;
  std::optional<double> fromTerminal;  // nothing when the reply gave no number
  std::string toId;
  std::optional<double> toTerminal;
};

struct Reconstruction {
  std::vector<ReconstructedComponent> components;
  std::vector<ReconstructedConnection> connections;
  std::optional<std::string> notes;
};

// Reads a reconstruction reply. Missing lists read as empty; the error names a
// reply that is not an object or whose lists are not lists. Odd entries are
// kept so that placing them can skip them one by one.
Expected<Reconstruction> reconstructionFromJson(const Json& json);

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

ChatReply chatReplyFromJson(const Json& record);
DiagnoseReply diagnoseReplyFromJson(const Json& record);
ReviewCodeReply reviewCodeReplyFromJson(const Json& record);
NarrateReply narrateReplyFromJson(const Json& record);
GenerateChallengeReply generateChallengeReplyFromJson(const Json& record);

}  // namespace vw
