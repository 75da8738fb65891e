// The assistant store: every request to the assistant service and what it answered: the chat conversation, the
// diagnosis explanation, the code review, and the state of the Challenge and Import from Photo dialogs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assist/api_client.h"
#include "assist/challenge.h"
#include "assist/circuit_replies.h"
#include "assist/diagnostics.h"
#include "assist/reconstruction_record.h"
#include "assist/service_records.h"
#include "model/circuit.h"
#include "model/shared_value.h"
#include "state/id_source.h"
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
  bool operator==(const RequestState&) const = default;
};

// The Challenge dialog while it is open: the goal as typed, the generated
// challenge (loading while one is generated) and the last verification.
struct ChallengeDialogState {
  std::string goal;
  RequestState<Shared<Challenge>> challenge;  // null when there is none
  Shared<VerificationResult> verification;    // likewise
  bool operator==(const ChallengeDialogState&) const = default;
};

// The Import from Photo dialog while it is open: the chosen photo as a data URL,
// its reconstruction (loading while one is asked for), and whether it was imported.
struct PhotoDialogState {
  std::optional<std::string> previewDataUrl;
  RequestState<Shared<Reconstruction>> reconstruction;  // null when there is none
  bool imported = false;
  // Whether the service can read photos at all; none until it has said.
  std::optional<bool> photosReadable;
  bool operator==(const PhotoDialogState&) const = default;
};

// The challenge the learner is working on and how far they have climbed its hint ladder. The dialog covers
// the circuit, so the challenge outlives it: it stays the learner's task, sent with each chat message,
// until another one is generated, which starts the ladder again at the first step.
struct HintLadder {
  Shared<Challenge> challenge;  // null before any challenge
  int step = 0;                 // the step the next request for help is sent with
  bool operator==(const HintLadder&) const = default;
};

struct AssistantState {
  RequestState<Shared<ChatMessageList>> chat{emptyValue<ChatMessageList>(), false, std::nullopt};  // oldest first
  RequestState<std::optional<std::string>> diagnosis;   // the explanation
  std::optional<Circuit> diagnosisCircuit;              // the circuit it explains (none without a circuit source)
  RequestState<std::optional<std::string>> codeReview;  // the review
  std::string codeReviewBoard;                           // the board the review (asked or done) is of
  ChallengeDialogState challengeDialog;
  PhotoDialogState photoDialog;
  HintLadder hints;
};

// Photos larger than this are refused unread.
inline constexpr std::uint64_t MAX_PHOTO_BYTES = 6000000;
inline constexpr const char* PHOTO_TOO_LARGE_MESSAGE = "That image is too large — try a smaller photo (under 6MB).";

class AppStore;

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

  // The topics of the requests about the circuit, each shown by one view. Replies to them follow
  // CircuitReplies' rule: one that answers other components or wires than the current ones is dropped,
  // and asked again once while its view is open. The review's topic names the board it is of.
  static constexpr const char* CHAT_TOPIC = "chat";
  static constexpr const char* DIAGNOSIS_TOPIC = "diagnosis";
  static constexpr const char* CHALLENGE_TOPIC = "challenge";
  static std::string codeReviewTopic(const std::string& board) { return "code review " + board; }
  CircuitReplies& replies() { return replies_; }
  // Where the circuit in the editor is read (without it, no reply is dropped).
  void setCircuitSource(std::function<Circuit()> circuitNow) { replies_.setCircuitSource(std::move(circuitNow)); }

  // Appends the user's message and sends the whole conversation. While a challenge is the learner's task
  // (HintLadder) it is sent along with the hint ladder's step; a message that asks for help climbs it one step. The answer is
  // appended to the conversation as it stood when the message was sent.
  // sketches, when given, are the circuit's board sketches, sent along for answers about what they do.
  void sendChatMessage(const std::string& text, const std::string& circuitSummary, std::vector<BoardSketch> sketches = {});
  // Sends the conversation as it was last sent once more, about the circuit as it is now (the chat's
  // view asks so when an answer to another circuit was dropped).
  void askChatAgain(const std::string& circuitSummary, std::vector<BoardSketch> sketches = {});
  // Empties the conversation and clears the error; a pending answer still lands.
  void clearChat();
  void runAiDiagnosis(const std::string& circuitSummary, const std::vector<Finding>& findings);
  // circuitSummary, when given, is the circuit the board sits in. board names the board the review is of
  // (its circuit and its id): the review is shown with that board only.
  void runCodeReview(const std::string& code, std::optional<std::string> circuitSummary = std::nullopt,
                     std::string board = {});

  // --- The Challenge dialog ---
  void setChallengeGoal(const std::string& goal);
  // Whether the goal, trimmed, has text and no generation is running.
  bool canGenerateChallenge() const;
  // Asks for a challenge for the trimmed goal; does nothing when canGenerateChallenge is false.
  // A failure keeps the challenge already shown.
  void generateChallenge(const std::string& circuitSummary);
  // Verifies the challenge against the circuit as it is now; does nothing without a challenge.
  void verifyChallenge(const Circuit& circuit);
  // Forgets everything the dialog showed; a reply still on its way is dropped.
  void closeChallengeDialog();

  // --- The Import from Photo dialog ---
  // A photo over MAX_PHOTO_BYTES: the refusal is shown and the rest stays as it was.
  void refusePhoto();
  // Sends the photo's data URL for reconstruction and shows it as the preview; nothing
  // when the file could not be read, which fails at once. Each reply that arrives
  // becomes the reconstruction; the first one ends the busy state.
  void reconstructPhoto(std::optional<std::string> dataUrl);
  // Places the reconstruction and adds it to the circuit as one undoable step; once only.
  void importReconstruction(AppStore& circuits, IdSource& ids, double nowMs);
  // Forgets everything the dialog showed; a reply still on its way is dropped.
  void closePhotoDialog();
  // Asks the service whether it can read photos (the dialog says so before a photo is chosen).
  // No answer, or a service that does not know the question, leaves it unknown.
  void checkPhotoCapability();

 private:
  // Calls done with the reply unless the store is gone or the dialog was closed since dialogEpoch.
  template <class Reply>
  ApiCallback<Reply> whileOpen(const unsigned& epoch, std::function<void(ApiResult<Reply>)> done);

  // Whether a reply to the request asked is shown; otherwise stopLoading ends its busy state and, when the
  // rule says so, the request is made again.
  bool admit(const CircuitReplies::Asked& asked, const std::function<void(AssistantState&)>& stopLoading);
  void askChat(const Shared<ChatMessageList>& sent, const std::string& circuitSummary, std::vector<BoardSketch> sketches,
               Shared<Challenge> challenge, std::optional<int> hintStep);

  ApiClient client_;
  StateContainer<AssistantState> container_;
  CircuitReplies replies_;
  Shared<ChatMessageList> chatSent_;  // the conversation as last sent
  Shared<Challenge> chatSentChallenge_;  // and the challenge and hint step it was sent with
  std::optional<int> chatSentHintStep_;
  unsigned reviewSerial_ = 0;         // counts the reviews asked; only the latest one's reply lands
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  unsigned challengeEpoch_ = 0;  // counts the closings of each dialog
  unsigned photoEpoch_ = 0;
};

}  // namespace vw
