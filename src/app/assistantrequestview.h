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
    std::function<void()> ask;  // sends the request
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
};

// The explanation footer of the Diagnostics dialog: "Explain with AI". shownFindings gives the
// findings the dialog shows at the moment of asking.
AssistantRequestView* newDiagnosisExplainer(AppSession& session, std::function<std::vector<vw::Finding>()> shownFindings);
// The code review block of the ESP32 section: "Review with AI" on the selected board's sketch.
AssistantRequestView* newCodeReview(AppSession& session);
