// One assistant request shown as a button, its error line and the answer: the diagnosis
// explanation and the code review are two configurations of it.
#include "assistantrequestview.h"

#include <QFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "appsession.h"
#include "assist/circuit_summary.h"
#include "assistviews.h"

// Ties one request in the assistant's state to a button, an error line and an answer label, with
// the differences supplied by a Config. A click runs config_.ask, which starts the request;
// nothing is displayed from there. When the state changes, config_.request picks this view's
// request out of the old and new states, and refresh() runs only if the two differ. The two
// factory functions at the end supply the texts, the layout options and both callbacks.
AssistantRequestView::AssistantRequestView(AppSession& session, Config config, QWidget* parent)
    : QWidget(parent), session_(session), config_(std::move(config)) {
  auto* column = new QVBoxLayout(this);
  // The parameter config has been moved from by now, so everything below reads config_.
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
  // With a height limit the label stays shown inside the scroll area, and the area is what appears
  // and disappears. Without one the label itself is shown or hidden.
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
  // Comparing just this view's request means that a chat message, say, does not cause a refresh
  // here.
  subscription_ = session_.assistant().container().subscribe([this](const auto& next, const auto& previous) {
    if (config_.request(next) != config_.request(previous)) refresh();
  });
  // The state may already hold an answer or a running request from before this view existed, for
  // which no change will be reported.
  refresh();
}

// Handles the button and error line alike for both layouts, then the answer according to whether
// answerArea_ was created. Without an answer the text is emptied as well as hidden.
void AssistantRequestView::refresh() {
  const auto& request = config_.request(session_.assistant().state());
  showRequest(button_, config_.buttonText, config_.busyText, error_, request);
  if (answerArea_) {
    answer_->setText(request.value ? qtext(*request.value) : QString());
    answerArea_->setVisible(request.value.has_value());
  } else {
    showOptional(answer_, request.value);
  }
}

// The circuit and the findings are read at each click, not when the view is made. The session is
// captured by reference and must outlive the view. Options left out keep their defaults, so the
// answer grows with its text.
AssistantRequestView* newDiagnosisExplainer(AppSession& session, std::function<std::vector<vw::Finding>()> shownFindings) {
  return new AssistantRequestView(
      session, {.buttonText = QStringLiteral("Explain with AI"),
                .busyText = QStringLiteral("Asking the AI assistant…"),
                .ruleAbove = true,
                .request = [](const vw::AssistantState& s) -> const AssistantRequestView::Request& { return s.diagnosis; },
                .ask = [&session, shownFindings = std::move(shownFindings)] {
                  // An empty shownFindings function is allowed and counts as no findings; calling
                  // it unchecked would throw std::bad_function_call.
                  session.assistant().runAiDiagnosis(vw::buildCircuitSummary(session.store().state().circuit()),
                                                     shownFindings ? shownFindings() : std::vector<vw::Finding>{});
                }});
}

AssistantRequestView* newCodeReview(AppSession& session) {
  return new AssistantRequestView(
      session, {.buttonText = QStringLiteral("Review with AI"),
                .busyText = QStringLiteral("Reviewing…"),
                .compact = true,
                .answerMaxHeight = 128,
                .request = [](const vw::AssistantState& s) -> const AssistantRequestView::Request& { return s.codeReview; },
                .ask = [&session] {
                  // Stays empty when nothing is selected or the selection has no "code" text; the
                  // request is made all the same.
                  std::string code;
                  if (const auto selected = vw::app::selectedComponent(session.store().state()))
                    if (const auto* text = selected->properties.text("code")) code = *text;
                  // The summary covers the whole circuit, not just the selected component.
                  session.assistant().runCodeReview(code, vw::buildCircuitSummary(session.store().state().circuit()));
                }});
}
