// The assistant store: the chat conversation, the diagnosis explanation and the code review, with their requests.
#include "assist/assistant_store.h"

#include <algorithm>

#include "assist/challenge_hints.h"
#include "assist/reconstruction.h"
#include "state/app_store.h"

namespace vw {

namespace {

// An answer that carried no readable challenge: the previous one stays.
const char* const NO_CHALLENGE_MESSAGE = "Could not generate a challenge right now. Please try again.";

// Finds the first and last characters that are not blanks and copies what lies between: " blink
// \n" has them at 1 and 5, so five characters from 1 give "blink". Text made only of blanks
// returns early, so the second search below always finds something.
std::string trimmed(const std::string& text) {
  const char* const blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

AssistantStore::AssistantStore(ApiClient client) : client_(std::move(client)) {}

bool AssistantStore::admit(const CircuitReplies::Asked& asked, const std::function<void(AssistantState&)>& stopLoading) {
  const auto fate = replies_.fateOf(asked);
  if (fate == CircuitReplies::Fate::Show) return true;
  container_.change(stopLoading);
  if (fate == CircuitReplies::Fate::AskAgain) replies_.askAgain(asked);
  return false;
}

void AssistantStore::sendChatMessage(const std::string& text, const std::string& circuitSummary,
                                     std::vector<BoardSketch> sketches) {
  auto outgoing = std::make_shared<ChatMessageList>(*state().chat.value);
  outgoing->push_back({"user", text});
  Shared<ChatMessageList> sent = outgoing;
  // The learner's challenge, and the hint step this message is sent with.
  HintLadder hints = state().hints;
  const Shared<Challenge> challenge = hints.challenge;
  std::optional<int> hintStep;
  if (challenge) {
    hintStep = hints.step;
    if (asksForHint(text)) hints.step = std::min(hints.step + 1, HINT_LAST_STEP);
  }
  container_.change([&](AssistantState& s) {
    s.chat.value = sent;
    s.chat.loading = true;
    s.chat.error.reset();
    s.hints = hints;
  });
  askChat(sent, circuitSummary, std::move(sketches), challenge, hintStep);
}

void AssistantStore::askChatAgain(const std::string& circuitSummary, std::vector<BoardSketch> sketches) {
  if (!chatSent_ || state().chat.loading) return;
  container_.change([](AssistantState& s) {
    s.chat.loading = true;
    s.chat.error.reset();
  });
  askChat(chatSent_, circuitSummary, std::move(sketches), chatSentChallenge_, chatSentHintStep_);
}

void AssistantStore::askChat(const Shared<ChatMessageList>& sent, const std::string& circuitSummary,
                             std::vector<BoardSketch> sketches, Shared<Challenge> challenge, std::optional<int> hintStep) {
  chatSent_ = sent;
  chatSentChallenge_ = challenge;
  chatSentHintStep_ = hintStep;
  std::weak_ptr<bool> alive = alive_;
  ChatRequest request{*sent, circuitSummary, std::move(sketches)};
  if (challenge) {
    request.challenge = *challenge;
    request.hintStep = hintStep;
  }
  apiAiChat(client_, std::move(request),
            [this, alive, sent, asked = replies_.asking(CHAT_TOPIC)](ApiResult<ChatReply> result) {
              if (!alive.lock()) return;
              if (!admit(asked, [](AssistantState& s) { s.chat.loading = false; })) return;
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
  // loading is not touched, because a request may still be running and its callback is what ends
  // the busy state.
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
                [this, alive, asked = replies_.asking(DIAGNOSIS_TOPIC)](ApiResult<DiagnoseReply> result) {
                  if (!alive.lock()) return;
                  if (!admit(asked, [](AssistantState& s) { s.diagnosis.loading = false; })) return;
                  container_.change([&](AssistantState& s) {
                    s.diagnosisCircuit = asked.circuit;
                    if (result) {
                      s.diagnosis.value = result->explanation;
                    } else {
                      s.diagnosis.error = aiErrorMessage(result.error());
                    }
                    s.diagnosis.loading = false;
                  });
                });
}

void AssistantStore::runCodeReview(const std::string& code, std::optional<std::string> circuitSummary, std::string board) {
  const unsigned serial = ++reviewSerial_;
  container_.change([&](AssistantState& s) {
    s.codeReview.loading = true;
    s.codeReview.error.reset();
    s.codeReview.value.reset();
    s.codeReviewBoard = board;
  });
  std::weak_ptr<bool> alive = alive_;
  apiAiReviewCode(client_, ReviewCodeRequest{code, std::move(circuitSummary)},
                  [this, alive, serial, asked = replies_.asking(codeReviewTopic(board))](ApiResult<ReviewCodeReply> result) {
                    // A review asked since (of this board or another) takes the place of this one.
                    if (!alive.lock() || serial != reviewSerial_) return;
                    if (!admit(asked, [](AssistantState& s) { s.codeReview.loading = false; })) return;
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

template <class Reply>
ApiCallback<Reply> AssistantStore::whileOpen(const unsigned& epoch, std::function<void(ApiResult<Reply>)> done) {
  return [alive = std::weak_ptr<bool>(alive_), &epoch, sent = epoch, done = std::move(done)](ApiResult<Reply> reply) {
    if (!alive.lock() || epoch != sent) return;
    done(std::move(reply));
  };
}

void AssistantStore::setChallengeGoal(const std::string& goal) {
  // Setting the same text again makes no state change.
  if (goal == state().challengeDialog.goal) return;
  container_.change([&](AssistantState& s) { s.challengeDialog.goal = goal; });
}

bool AssistantStore::canGenerateChallenge() const {
  // The loading test is what keeps a second generation from starting while one is running.
  const auto& dialog = state().challengeDialog;
  return !dialog.challenge.loading && !trimmed(dialog.goal).empty();
}

void AssistantStore::generateChallenge(const std::string& circuitSummary) {
  if (!canGenerateChallenge()) return;
  const auto asked = replies_.asking(CHALLENGE_TOPIC);
  container_.change([](AssistantState& s) {
    s.challengeDialog.challenge.loading = true;
    s.challengeDialog.challenge.error.reset();
    s.challengeDialog.verification.reset();
  });
  GenerateChallengeRequest request{trimmed(state().challengeDialog.goal), circuitSummary};
  apiGenerateChallenge(client_, request,
                       whileOpen<GenerateChallengeReply>(challengeEpoch_, [this, asked](ApiResult<GenerateChallengeReply> reply) {
                         if (!admit(asked, [](AssistantState& s) { s.challengeDialog.challenge.loading = false; })) return;
                         container_.change([&](AssistantState& s) {
                           auto& challenge = s.challengeDialog.challenge;
                           if (!reply)
                             challenge.error = challengeErrorMessage(reply.error());
                           else if (reply->challenge) {
                             challenge.value = std::make_shared<const Challenge>(*reply->challenge);
                             s.hints = HintLadder{challenge.value, 0};
                           }
                           else
                             challenge.error = NO_CHALLENGE_MESSAGE;
                           challenge.loading = false;
                         });
                       }));
}

void AssistantStore::verifyChallenge(const Circuit& circuit) {
  const auto& challenge = state().challengeDialog.challenge.value;
  if (!challenge) return;
  // The vw:: is needed because inside this method the plain name finds the member function, which
  // hides the free one. The result is worked out in full before the state changes.
  auto result = std::make_shared<const VerificationResult>(vw::verifyChallenge(*challenge, circuit));
  container_.change([&](AssistantState& s) { s.challengeDialog.verification = std::move(result); });
}

void AssistantStore::closeChallengeDialog() {
  // Raising the counter makes whileOpen drop replies to requests already sent. Since the reset
  // below also clears loading, a reopened dialog can generate at once without waiting for them.
  ++challengeEpoch_;
  container_.change([](AssistantState& s) { s.challengeDialog = {}; });
}

void AssistantStore::refusePhoto() {
  // Only the error is written, so an earlier preview, reconstruction or running request is not
  // disturbed.
  container_.change([](AssistantState& s) { s.photoDialog.reconstruction.error = PHOTO_TOO_LARGE_MESSAGE; });
}

void AssistantStore::reconstructPhoto(std::optional<std::string> dataUrl) {
  const bool read = dataUrl.has_value();
  container_.change([&](AssistantState& s) {
    auto& dialog = s.photoDialog;
    // The old reconstruction and its imported flag go together, so that the next reconstruction
    // can be imported in its turn.
    dialog.reconstruction.value.reset();
    dialog.imported = false;
    if (read) {
      dialog.previewDataUrl = *dataUrl;
      dialog.reconstruction.error.reset();
      dialog.reconstruction.loading = true;
    } else {
      dialog.reconstruction.error = photoErrorMessage(TransportError{"the photo could not be read"});
      dialog.reconstruction.loading = false;
    }
  });
  if (!read) return;
  // The URL is moved only now, after the preview has taken its own copy.
  apiReconstructCircuit(client_, {std::move(*dataUrl)},
                        whileOpen<Reconstruction>(photoEpoch_, [this](ApiResult<Reconstruction> reply) {
                          container_.change([&](AssistantState& s) {
                            auto& reconstruction = s.photoDialog.reconstruction;
                            if (reply)
                              reconstruction.value = std::make_shared<const Reconstruction>(std::move(*reply));
                            else
                              reconstruction.error = photoErrorMessage(reply.error());
                            reconstruction.loading = false;
                          });
                        }));
}

void AssistantStore::importReconstruction(AppStore& circuits, IdSource& ids, double nowMs) {
  const auto& dialog = state().photoDialog;
  // Both conditions make a repeated call harmless: without a reconstruction there is nothing to
  // place, and after an import the flag stops a second copy of the parts.
  if (!dialog.reconstruction.value || dialog.imported) return;
  auto placed = placeReconstruction(*dialog.reconstruction.value, ids, nowMs);
  circuits.importCircuit(placed.components, placed.wires);
  // The flag is set after importCircuit has returned, so an exception there leaves the
  // reconstruction open to another try.
  container_.change([](AssistantState& s) { s.photoDialog.imported = true; });
}

void AssistantStore::checkPhotoCapability() {
  // Tied to the photo dialog's counter, since closing the dialog also forgets the answer. The
  // question has to be asked again for each opening.
  apiCapabilities(client_, whileOpen<CapabilitiesReply>(photoEpoch_, [this](ApiResult<CapabilitiesReply> reply) {
                    if (!reply || !reply->photoReconstruction) return;
                    container_.change([&](AssistantState& s) { s.photoDialog.photosReadable = reply->photoReconstruction; });
                  }));
}

void AssistantStore::closePhotoDialog() {
  // Works as in closeChallengeDialog, and covers both a pending reconstruction and a pending
  // capability answer.
  ++photoEpoch_;
  container_.change([](AssistantState& s) { s.photoDialog = {}; });
}

}  // namespace vw
