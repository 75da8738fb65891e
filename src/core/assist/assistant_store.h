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

// What a view shows of one kind of request: the last answer, whether a request
// is on its way, and the text of the last failure.
template <class T>
struct RequestState {
  T value{};
  bool loading = false;
  std::optional<std::string> error;
};

struct AssistantState {
  RequestState<Shared<ChatMessageList>> chat{emptyValue<ChatMessageList>(), false, std::nullopt};  // oldest first
  RequestState<std::optional<std::string>> diagnosis;   // the explanation
  RequestState<std::optional<std::string>> codeReview;  // the review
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
