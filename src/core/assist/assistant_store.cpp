// The assistant store: the chat conversation, the diagnosis explanation and the code review, with their requests.
#include "assist/assistant_store.h"

namespace vw {

AssistantStore::AssistantStore(ApiClient client) : client_(std::move(client)) {}

void AssistantStore::sendChatMessage(const std::string& text, const std::string& circuitSummary) {
  auto outgoing = std::make_shared<ChatMessageList>(*state().chatMessages);
  outgoing->push_back({"user", text});
  Shared<ChatMessageList> sent = outgoing;
  container_.change([&](AssistantState& s) {
    s.chatMessages = sent;
    s.chatSending = true;
    s.chatError.reset();
  });
  std::weak_ptr<bool> alive = alive_;
  apiAiChat(client_, ChatRequest{*sent, circuitSummary}, [this, alive, sent](ApiResult<ChatReply> result) {
    if (!alive.lock()) return;
    if (auto* reply = std::get_if<ChatReply>(&result)) {
      auto answered = std::make_shared<ChatMessageList>(*sent);
      answered->push_back({"assistant", reply->reply.value_or("")});
      container_.change([&](AssistantState& s) {
        s.chatMessages = std::move(answered);
        s.chatSending = false;
      });
    } else {
      const std::string message = aiErrorMessage(std::get<ApiFailure>(result));
      container_.change([&](AssistantState& s) {
        s.chatSending = false;
        s.chatError = message;
      });
    }
  });
}

void AssistantStore::clearChat() {
  container_.change([](AssistantState& s) {
    s.chatMessages = emptyValue<ChatMessageList>();
    s.chatError.reset();
  });
}

void AssistantStore::runAiDiagnosis(const std::string& circuitSummary, const std::vector<Finding>& findings) {
  container_.change([](AssistantState& s) {
    s.diagnosisLoading = true;
    s.diagnosisError.reset();
    s.diagnosisExplanation.reset();
  });
  std::weak_ptr<bool> alive = alive_;
  apiAiDiagnose(client_, DiagnoseRequest{circuitSummary, briefFindings(findings)},
                [this, alive](ApiResult<DiagnoseReply> result) {
                  if (!alive.lock()) return;
                  container_.change([&](AssistantState& s) {
                    if (auto* reply = std::get_if<DiagnoseReply>(&result)) {
                      s.diagnosisExplanation = reply->explanation;
                    } else {
                      s.diagnosisError = aiErrorMessage(std::get<ApiFailure>(result));
                    }
                    s.diagnosisLoading = false;
                  });
                });
}

void AssistantStore::runCodeReview(const std::string& code) {
  container_.change([](AssistantState& s) {
    s.codeReviewLoading = true;
    s.codeReviewError.reset();
    s.codeReview.reset();
  });
  std::weak_ptr<bool> alive = alive_;
  apiAiReviewCode(client_, ReviewCodeRequest{code}, [this, alive](ApiResult<ReviewCodeReply> result) {
    if (!alive.lock()) return;
    container_.change([&](AssistantState& s) {
      if (auto* reply = std::get_if<ReviewCodeReply>(&result)) {
        s.codeReview = reply->review;
      } else {
        s.codeReviewError = aiErrorMessage(std::get<ApiFailure>(result));
      }
      s.codeReviewLoading = false;
    });
  });
}

}  // namespace vw
