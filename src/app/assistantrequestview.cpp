// One assistant request shown as a button, its error line and the answer: the diagnosis
// explanation and the code review are two configurations of it.
#include "assistantrequestview.h"

#include <QEvent>
#include <QFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "appsession.h"
#include "assist/circuit_summary.h"
#include "assistviews.h"

AssistantRequestView::AssistantRequestView(AppSession& session, Config config, QWidget* parent)
    : QWidget(parent), session_(session), config_(std::move(config)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, config_.ruleAbove ? 8 : 0, 0, 0);
  column->setSpacing(config_.ruleAbove ? 8 : 6);
  if (config_.ruleAbove) {
    auto* rule = new QFrame;
    rule->setObjectName(QStringLiteral("panelRule"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setForegroundRole(QPalette::Mid);
    column->addWidget(rule);
  }
  button_ = new QPushButton(config_.buttonText);
  button_->setProperty("compact", config_.compact);
  connect(button_, &QPushButton::clicked, this, [this] { config_.ask(); });
  column->addWidget(button_, 0, Qt::AlignLeft);
  error_ = assistErrorLine(config_.compact);
  column->addWidget(error_);
  answer_ = assistAnswerBox(config_.compact);
  if (config_.answerMaxHeight > 0) {
    answer_->show();
    answerArea_ = new QScrollArea;
    answerArea_->setObjectName(QStringLiteral("answerArea"));
    answerArea_->setWidgetResizable(true);
    answerArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    answerArea_->setFrameShape(QFrame::NoFrame);
    answerArea_->setMaximumHeight(config_.answerMaxHeight);
    answerArea_->setWidget(answer_);
    answerArea_->hide();
    column->addWidget(answerArea_);
  } else {
    column->addWidget(answer_);
  }
  subscription_ = session_.assistant().container().subscribe([this](const auto& next, const auto& previous) {
    if (config_.request(next) != config_.request(previous)) refresh();
  });
  if (!config_.topic.empty()) askAgainWhileShown(this, session_, config_.topic, config_.ask);
  if (config_.answeredCircuit) {
    circuitChanges_ = session_.store().container().subscribe([this](const auto& next, const auto& previous) {
      if (next.components != previous.components || next.wires != previous.wires) refresh();
    });
  }
  refresh();
}

namespace {

// Holds the topic's open view while the widget it watches shows.
class OpenWhileShown final : public QObject {
 public:
  OpenWhileShown(QWidget* view, AppSession& session, std::string topic, std::function<void()> askAgain)
      : QObject(view), session_(session), topic_(std::move(topic)), askAgain_(std::move(askAgain)) {
    view->installEventFilter(this);
    if (view->isVisible()) open();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) open();
    else if (event->type() == QEvent::Hide) open_.unsubscribe();
    return QObject::eventFilter(watched, event);
  }

 private:
  void open() { open_ = session_.assistant().replies().openView(topic_, askAgain_); }

  AppSession& session_;
  std::string topic_;
  std::function<void()> askAgain_;
  vw::Subscription open_;
};

}  // namespace

void askAgainWhileShown(QWidget* view, AppSession& session, const std::string& topic, std::function<void()> askAgain) {
  new OpenWhileShown(view, session, topic, std::move(askAgain));
}

void AssistantRequestView::refresh() {
  const auto& assistant = session_.assistant().state();
  const auto& request = config_.request(assistant);
  showRequest(button_, config_.buttonText, config_.busyText, error_, request);
  // An answer about a circuit no longer in the editor is not shown (it comes back with that circuit, on Undo).
  std::optional<std::string> answer = request.value;
  if (answer && config_.answeredCircuit) {
    const auto about = config_.answeredCircuit(assistant);
    if (about && !vw::sameComponentsAndWires(*about, session_.store().state().circuit())) answer.reset();
  }
  if (answerArea_) {
    answer_->setText(answer ? qtext(*answer) : QString());
    answerArea_->setVisible(answer.has_value());
  } else {
    showOptional(answer_, answer);
  }
}

AssistantRequestView* newDiagnosisExplainer(AppSession& session, std::function<std::vector<vw::Finding>()> shownFindings) {
  return new AssistantRequestView(
      session, {.buttonText = QStringLiteral("Explain with AI"),
                .busyText = QStringLiteral("Asking the AI assistant…"),
                .ruleAbove = true,
                .request = [](const vw::AssistantState& s) -> const AssistantRequestView::Request& { return s.diagnosis; },
                .ask = [&session, shownFindings = std::move(shownFindings)] {
                  session.assistant().runAiDiagnosis(vw::buildCircuitSummary(session.store().state().circuit()),
                                                     shownFindings ? shownFindings() : std::vector<vw::Finding>{});
                },
                .topic = vw::AssistantStore::DIAGNOSIS_TOPIC,
                .answeredCircuit = [](const vw::AssistantState& s) { return s.diagnosisCircuit; }});
}

AssistantRequestView* newCodeReview(AppSession& session, const std::string& boardId) {
  // Board ids repeat between projects (every example's board is "board"): the circuit tells them apart.
  const std::string board = session.store().state().activeCircuitId.value_or("") + "/" + boardId;
  return new AssistantRequestView(
      session, {.buttonText = QStringLiteral("Review with AI"),
                .busyText = QStringLiteral("Reviewing…"),
                .compact = true,
                .answerMaxHeight = 128,
                .request = [board](const vw::AssistantState& s) -> const AssistantRequestView::Request& {
                  static const AssistantRequestView::Request none;
                  return s.codeReviewBoard == board ? s.codeReview : none;
                },
                .ask = [&session, boardId, board] {
                  const auto& state = session.store().state();
                  std::string code;
                  for (const auto& c : *vw::app::editorComponents(state))
                    if (c->id == boardId) {
                      if (const auto* text = c->properties.text("code")) code = *text;
                      break;
                    }
                  session.assistant().runCodeReview(code, vw::buildCircuitSummary(state.circuit()), board);
                },
                .topic = vw::AssistantStore::codeReviewTopic(board)});
}
