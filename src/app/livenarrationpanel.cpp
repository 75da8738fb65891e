// The Live Narration view: the checkbox, the note, and the busy line, error and narration of the open dialog.
#include "livenarrationpanel.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "appsession.h"
#include "assistviews.h"

// Shows the state of a narrator that exists between a show event and the hide event after it.
// Showing creates the narrator and makes two subscriptions, one that redraws the lines when its
// state changes and one that feeds it solve results from the store. The checkbox hands the
// narrator the current circuit along with the on or off choice. Hiding or destroying the panel
// ends both subscriptions and frees the narrator.
LiveNarrationPanel::LiveNarrationPanel(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  check_ = new QCheckBox(QStringLiteral("Narrate what happens as the circuit runs"));
  connect(check_, &QCheckBox::toggled, this, [this](bool on) {
    if (!narrator_) return;
    const auto& s = session_.store().state();
    narrator_->setEnabled(on, s.circuit(), vw::app::editorSolveResult(s));
  });
  column->addWidget(check_);
  column->addWidget(assistNote(QStringLiteral(
      "Only narrates real state changes the simulator actually detected (component turning on/off, a diagnostic "
      "appearing or clearing) -- never guesses at what’s happening.")));
  busy_ = assistNote(QStringLiteral("Narrating…"), NoteLook::ItalicStatus);
  column->addWidget(busy_);
  error_ = assistErrorLine();
  column->addWidget(error_);
  narration_ = assistAnswerBox();
  column->addWidget(narration_);
  waiting_ = assistNote(QStringLiteral("Waiting for something to happen…"), NoteLook::Status);
  column->addWidget(waiting_);
  refresh();
}

LiveNarrationPanel::~LiveNarrationPanel() { stop(); }

void LiveNarrationPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A further show event with no hide between them keeps the running narrator and its state.
  if (!narrator_) start();
}

void LiveNarrationPanel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  stop();
}

void LiveNarrationPanel::start() {
  narrator_ = std::make_unique<vw::LiveNarration>(session_.apiClient(), session_.scheduler());
  {
    // The box may still be ticked from the last showing. Without the blocker, unticking it would
    // run the toggled handler on the new narrator.
    const QSignalBlocker quiet(check_);
    check_->setChecked(false);
  }
  shown_ = narrator_->container().subscribe([this](const auto&, const auto&) { refresh(); });
  solveResults_ = vw::followSolveResults(session_.store().container(), *narrator_);
  refresh();
}

void LiveNarrationPanel::stop() {
  // The subscriptions go first because both work on the narrator freed below. This also runs at
  // destruction after a hide, when nothing is left to stop.
  solveResults_.unsubscribe();
  shown_.unsubscribe();
  narrator_.reset();
}

void LiveNarrationPanel::refresh() {
  const vw::NarrationState idle;
  const auto& s = narrator_ ? narrator_->state() : idle;
  busy_->setVisible(s.narrating);
  showOptional(error_, s.error);
  showOptional(narration_, s.narration);
  waiting_->setVisible(s.enabled && !s.narration && !s.narrating && !s.error);
}
