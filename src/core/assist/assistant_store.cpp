// The assistant store: the chat conversation, the diagnosis explanation and the code review, with their requests.
#include "assist/assistant_store.h"

namespace vw {

AssistantStore::AssistantStore(ApiClient client) : client_(std::move(client)) {}

void AssistantStore::sendChatMessage(const std::string& text, const std::string& circuitSummary) {
  auto outgoing = std::make_shared<ChatMessageList>(*state().chat.value);
  outgoing->push_back({"user", text});
  Shared<ChatMessageList> sent = outgoing;
  container_.change([&](AssistantState& s) {
    s.chat.value = sent;
    s.chat.loading = true;
    s.chat.error.reset();
  });
  std::weak_ptr<bool> alive = alive_;
  apiAiChat(client_, ChatRequest{*sent, circuitSummary}, [this, alive, sent](ApiResult<ChatReply> result) {
    if (!alive.lock()) return;
    if (result) {
      auto answered = std::make_shared<ChatMessageList>(*sent);
      answered->push_back({"assistant", result->reply.value_or("")});
      container_.change([&](AssistantState& s) {
        s.chat.value = std::move(answered);
        s.chat.loading = false;
      });
    } else {
      const std::string message = aiErrorMessage(result.error());
      container_.change([&](AssistantState& s) {
        s.chat.loading = false;
        s.chat.error = message;
      });
    }
  });
}

void AssistantStore::clearChat() {
  container_.change([](AssistantState& s) {
    s.chat.value = emptyValue<ChatMessageList>();
    s.chat.error.reset();
  });
}

void AssistantStore::runAiDiagnosis(const std::string& circuitSummary, const std::vector<Finding>& findings) {
  container_.change([](AssistantState& s) {
    s.diagnosis.loading = true;
    s.diagnosis.error.reset();
    s.diagnosis.value.reset();
  });
  std::weak_ptr<bool> alive = alive_;
  apiAiDiagnose(client_, DiagnoseRequest{circuitSummary, briefFindings(findings)},
                [this, alive](ApiResult<DiagnoseReply> result) {
                  if (!alive.lock()) return;
                  container_.change([&](AssistantState& s) {
                    if (result) {
                      s.diagnosis.value = result->explanation;
                    } else {
                      s.diagnosis.error = aiErrorMessage(result.error());
                    }
                    s.diagnosis.loading = false;
                  });
                });
}

void AssistantStore::runCodeReview(const std::string& code) {
  container_.change([](AssistantState& s) {
    s.codeReview.loading = true;
    s.codeReview.error.reset();
    s.codeReview.value.reset();
  });
  std::weak_ptr<bool> alive = alive_;
  apiAiReviewCode(client_, ReviewCodeRequest{code}, [this, alive](ApiResult<ReviewCodeReply> result) {
    if (!alive.lock()) return;
    container_.change([&](AssistantState& s) {
      if (result) {
        s.codeReview.value = result->review;
      } else {
        s.codeReview.error = aiErrorMessage(result.error());
      }
      s.codeReview.loading = false;
    });
  });
}

}  // namespace vw
