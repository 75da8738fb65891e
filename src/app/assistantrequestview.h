// One assistant request shown as a button, its error line and the answer: the diagnosis
// explanation and the code review are two configurations of it.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assist/assistant_store.h"
#include "assist/diagnostics.h"
#include "state/state_container.h"

class AppSession;
class QLabel;
class QPushButton;
class QScrollArea;

class AssistantRequestView final : public QWidget {
  Q_OBJECT

 public:
  using Request = vw::RequestState<std::optional<std::string>>;

  // What tells the configurations apart.
  struct Config {
    QString buttonText;  // while idle
    QString busyText;    // while the request runs
    bool compact = false;       // the button, the error line and the answer in the small text
    int answerMaxHeight = 0;    // the answer scrolls beyond this height; 0: it grows with its text
    bool ruleAbove = false;     // a rule line separates the view from what stands above it
    std::function<const Request&(const vw::AssistantState&)> request;
    std::function<void()> ask;  // sends the request about the circuit as it is now
    // The assistant store's topic of the request: while the view shows, it is the view a reply to
    // another circuit's request is asked again for.
    std::string topic;
    // The circuit the answer is about, when it stands only for that circuit (the explanation of its
    // findings): the answer shows while the editor holds that circuit's components and wires.
    std::function<std::optional<vw::Circuit>(const vw::AssistantState&)> answeredCircuit;
  };

  AssistantRequestView(AppSession& session, Config config, QWidget* parent = nullptr);

  QPushButton* button() const { return button_; }
  QLabel* errorLine() const { return error_; }
  QLabel* answer() const { return answer_; }

 private:
  void refresh();

  AppSession& session_;
  Config config_;
  QPushButton* button_ = nullptr;
  QLabel* error_ = nullptr;
  QScrollArea* answerArea_ = nullptr;  // only when the answer scrolls
  QLabel* answer_ = nullptr;
  vw::Subscription subscription_;
  vw::Subscription circuitChanges_;  // with answeredCircuit: the editor's circuit, to hide an answer of another
};

// Makes view the open view of the assistant store's topic while it shows: a reply to a request of the
// topic about another circuit than the one in the editor is then asked again, once, through askAgain.
// Every view that shows answers about the circuit (the chat, the explanation, the review, the challenge)
// goes through here; Live Narration is its own view in the core.
void askAgainWhileShown(QWidget* view, AppSession& session, const std::string& topic, std::function<void()> askAgain);

// The explanation footer of the Diagnostics dialog: "Explain with AI". shownFindings gives the
// findings the dialog shows at the moment of asking.
AssistantRequestView* newDiagnosisExplainer(AppSession& session, std::function<std::vector<vw::Finding>()> shownFindings);
// The code review block of the ESP32 section: "Review with AI" on the sketch of the board with boardId in
// the circuit in the editor. It shows the review of that board only.
AssistantRequestView* newCodeReview(AppSession& session, const std::string& boardId);
