// The AI Challenge view: the goal, the generated challenge and its verification against the circuit.
#include "challengepanel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "appsession.h"
#include "assistantrequestview.h"
#include "assist/circuit_summary.h"
#include "assistviews.h"
#include "themestyle.h"

namespace {

// Mirrors the challenge dialog's state in a goal field, a card for the generated challenge and a
// column of result boxes. Edits, Generate and Verify go to the assistant, and what they bring
// about comes back through the subscription to refresh(). That method updates the field and the
// card each time but rebuilds the results only when the verification changed. Each result box gets
// its rich text from checkBoxText(), which therefore escapes the descriptions it inserts.
QString checkBoxText(const vw::CheckResult& result) {
  QStringList lines;
  lines << (result.passed ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + qtext(result.check.description);
  // This line carries its own markup, so unlike its neighbours it is not escaped.
  if (!result.resolvedAllRefs)
    lines << QStringLiteral(
        "<i>Your circuit is missing a component this check needs (e.g. not enough switches/LEDs of the expected type "
        "placed yet).</i>");
  // The value has four decimals: an actual of 0.015 reads "0.0150", and a missing one reads "n/a".
  // The finished line is escaped as a whole.
  for (const auto& e : result.expectationResults)
    lines << (qtext(e.expectation.description) + QStringLiteral(": ") +
              (e.actual ? QString::number(*e.actual, 'f', 4) : QStringLiteral("n/a")) +
              (e.passed ? QStringLiteral(" ✓") : QStringLiteral(" ✗")))
                 .toHtmlEscaped();
  // The heading is escaped before it goes into the span; the other way round, the span's own tags
  // would show as text.
  lines[0] = QStringLiteral("<span style=\"font-weight: 500;\">%1</span>").arg(lines[0].toHtmlEscaped());
  return lines.join(QStringLiteral("<br>"));
}

}  // namespace

ChallengePanel::ChallengePanel(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(assistNote(QStringLiteral(
      "Describe what you want to build. The AI writes the challenge; your circuit’s own simulator — not the AI — "
      "decides whether you actually solved it.")));
  auto* row = new QHBoxLayout;
  goal_ = new QLineEdit;
  goal_->setPlaceholderText(QStringLiteral("e.g. light an LED only while a button is held"));
  goal_->setAccessibleName(QStringLiteral("Challenge goal"));
  connect(goal_, &QLineEdit::textChanged, this,
          [this](const QString& text) { session_.assistant().setChallengeGoal(text.toStdString()); });
  connect(goal_, &QLineEdit::returnPressed, this, [this] { submit(); });
  row->addWidget(goal_, 1);
  generate_ = new QPushButton(QStringLiteral("Generate"));
  connect(generate_, &QPushButton::clicked, this, [this] { submit(); });
  row->addWidget(generate_);
  column->addLayout(row);
  error_ = assistErrorLine();
  column->addWidget(error_);

  card_ = new QWidget;
  card_->setObjectName(QStringLiteral("challengeCard"));
  card_->setAttribute(Qt::WA_StyledBackground);
  auto* cardColumn = new QVBoxLayout(card_);
  title_ = new QLabel;
  title_->setObjectName(QStringLiteral("challengeTitle"));
  title_->setWordWrap(true);
  goalText_ = new QLabel;
  goalText_->setWordWrap(true);
  checks_ = new QLabel;
  checks_->setWordWrap(true);
  checks_->setTextFormat(Qt::RichText);
  verify_ = new QPushButton(QStringLiteral("Verify my circuit"));
  connect(verify_, &QPushButton::clicked, this,
          [this] { session_.assistant().verifyChallenge(session_.store().state().circuit()); });
  cardColumn->addWidget(title_);
  cardColumn->addWidget(goalText_);
  cardColumn->addWidget(checks_);
  cardColumn->addWidget(verify_, 0, Qt::AlignLeft);
  column->addWidget(card_);

  headline_ = new QLabel;
  headline_->setObjectName(QStringLiteral("challengeHeadline"));
  column->addWidget(headline_);
  results_ = new QVBoxLayout;
  results_->setSpacing(6);
  column->addLayout(results_);
  column->addStretch(1);
  subscription_ = session_.assistant().container().subscribe([this](const auto& next, const auto& previous) {
    if (next.challengeDialog != previous.challengeDialog) refresh(next.challengeDialog, &previous.challengeDialog);
  });
  askAgainWhileShown(this, session_, vw::AssistantStore::CHALLENGE_TOPIC, [this] { submit(); });
  refresh(session_.assistant().state().challengeDialog, nullptr);
}

// Refers to the pointer inside the assistant's state, not to a copy; it is null while there is no
// challenge.
const vw::Shared<vw::Challenge>& ChallengePanel::challenge() const {
  return session_.assistant().state().challengeDialog.challenge.value;
}

// The goal is not passed, because the text handler has already stored it.
void ChallengePanel::submit() {
  session_.assistant().generateChallenge(vw::buildCircuitSummary(session_.store().state().circuit()));
}

// Returns the boxes' rich text, tags and escapes included. The headline is not among them, as it
// lies outside results_.
QStringList ChallengePanel::checkTexts() const {
  QStringList texts;
  for (int i = 0; i < results_->count(); ++i)
    if (auto* l = qobject_cast<QLabel*>(results_->itemAt(i)->widget())) texts << l->text();
  return texts;
}

void ChallengePanel::refresh(const vw::ChallengeDialogState& state, const vw::ChallengeDialogState* previous) {
  const QString goal = qtext(state.goal);
  if (goal_->text() != goal) goal_->setText(goal);
  const auto& request = state.challenge;
  generate_->setText(request.loading ? QStringLiteral("Generating…") : QStringLiteral("Generate"));
  generate_->setEnabled(session_.assistant().canGenerateChallenge());
  showOptional(error_, request.error);
  card_->setVisible(request.value != nullptr);
  if (request.value) {
    title_->setText(qtext(request.value->title));
    goalText_->setText(qtext(request.value->goal));
    QString list = QStringLiteral("<ul style=\"margin: 0;\">");
    for (const auto& check : request.value->checks)
      list += QStringLiteral("<li>%1</li>").arg(qtext(check.description).toHtmlEscaped());
    checks_->setText(list + QStringLiteral("</ul>"));
  }
  if (previous && previous->verification == state.verification) return;
  while (auto* item = results_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const auto& result = state.verification;
  headline_->setVisible(result != nullptr);
  if (!result) return;
  headline_->setText(result->passed ? QStringLiteral("✅ Challenge passed!") : QStringLiteral("❌ Not quite yet"));
  ThemeStyle::mark(headline_, "passed", result->passed);
  for (const auto& check : result->checkResults) {
    auto* box = new QLabel(checkBoxText(check));
    box->setTextFormat(Qt::RichText);
    box->setWordWrap(true);
    box->setObjectName(QStringLiteral("checkResult"));
    box->setProperty("passed", check.passed);
    results_->addWidget(box);
  }
}
