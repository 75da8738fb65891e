// The explanation footer of the Diagnostics dialog: "Explain with AI", its error and the explanation.
#include "diagnosisexplainer.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

#include "appsession.h"
#include "assist/circuit_summary.h"
#include "assistviews.h"

// Shows a button, an error line and an answer box, and keeps them in step with the assistant's
// diagnosis state. A click only starts the request with a summary of the current circuit and the
// findings on show. The outcome comes back through the assistant's state container, whose
// subscription calls refresh().
DiagnosisExplainer::DiagnosisExplainer(AppSession& session, std::function<std::vector<vw::Finding>()> shownFindings,
                                       QWidget* parent)
    : QWidget(parent), session_(session), shownFindings_(std::move(shownFindings)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(8);
  auto* rule = new QFrame;
  rule->setObjectName(QStringLiteral("panelRule"));
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Plain);
  rule->setForegroundRole(QPalette::Mid);
  column->addWidget(rule);
  button_ = new QPushButton(QStringLiteral("Explain with AI"));
  connect(button_, &QPushButton::clicked, this, [this] {
    session_.assistant().runAiDiagnosis(vw::buildCircuitSummary(session_.store().state().circuit()),
                                        shownFindings_ ? shownFindings_() : std::vector<vw::Finding>{});
  });
  column->addWidget(button_, 0, Qt::AlignLeft);
  error_ = assistErrorLine();
  column->addWidget(error_);
  explanation_ = assistAnswerBox();
  column->addWidget(explanation_);
  // Subscribed only after the three child widgets exist, because refresh() writes to all of them.
  subscription_ = session_.assistant().container().subscribe([this](const auto&, const auto&) { refresh(); });
  // Shows a diagnosis state that is already there when the widget is built.
  refresh();
}

// The callback holds this, so it has to end before the child widgets go.
DiagnosisExplainer::~DiagnosisExplainer() { subscription_.unsubscribe(); }

void DiagnosisExplainer::refresh() {
  const auto& diagnosis = session_.assistant().state().diagnosis;
  showRequest(button_, QStringLiteral("Explain with AI"), QStringLiteral("Asking the AI assistant…"), error_, diagnosis);
  showOptional(explanation_, diagnosis.value);
}
