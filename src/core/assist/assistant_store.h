// The assistant store: the chat conversation, the diagnosis explanation and the code review, with their requests.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assist/api_client.h"
#include "assist/diagnostics.h"
#include "assist/service_records.h"
#include "model/shared_value.h"
#include "state/state_container.h"

namespace vw {

using ChatMessageList = std::vector<ChatMessage>;

struct AssistantState {
  Shared<ChatMessageList> chatMessages = emptyValue<ChatMessageList>();  // oldest first
  bool chatSending = false;
  std::optional<std::string> chatError;
  std::optional<std::string> diagnosisExplanation;
  bool diagnosisLoading = false;
  std::optional<std::string> diagnosisError;
  std::optional<std::string> codeReview;
  bool codeReviewLoading = false;
  std::optional<std::string> codeReviewError;
};

// One for the whole interface, in memory only. Actions return at once; the
// reply lands later through the client's transport. Replies that arrive after
// the store is gone are dropped.
class AssistantStore {
 public:
  explicit AssistantStore(ApiClient client);
  AssistantStore(const AssistantStore&) = delete;
  AssistantStore& operator=(const AssistantStore&) = delete;

  const AssistantState& state() const { return container_.read(); }
  StateContainer<AssistantState>& container() { return container_; }

  // Appends the user's message and sends the whole conversation. The answer is
  // appended to the conversation as it stood when the message was sent.
  void sendChatMessage(const std::string& text, const std::string& circuitSummary);
  // Empties the conversation and clears the error; a pending answer still lands.
  void clearChat();
  void runAiDiagnosis(const std::string& circuitSummary, const std::vector<Finding>& findings);
  void runCodeReview(const std::string& code);

 private:
  ApiClient client_;
  StateContainer<AssistantState> container_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vw
