// The body of the Time Travel dialog: the history slider, the age of the shown moment, Live and the step buttons.
#include "timetravelpanel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "appsession.h"
#include "showntext.h"
#include "sidecolumn.h"
#include "themestyle.h"

// Lets the user scrub through the session's recorded snapshots. The slider and buttons do not
// update the panel themselves: they write a scrub index into the session's history, where an
// absent index means live. The subscription to that history runs follow(), which reads the state
// back and sets the slider, age, buttons and serial text from it. following_ is raised while
// follow() moves the slider, so that this move is not taken for a scrub by the user.
QString TimeTravelPanel::ageText(double lastMs, double shownMs) {
  const double a = (lastMs - shownMs) / 1000;
  // One decimal would turn a smaller age into "-0.0s": 40 ms gives "now", while 60 ms gives
  // "-0.1s".
  if (a < 0.05) return QStringLiteral("now");
  return QStringLiteral("-%1s").arg(a, 0, 'f', 1);
}

TimeTravelPanel::TimeTravelPanel(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  notEnough_ = new QLabel(QStringLiteral("Not enough simulation history yet — give it a few seconds."));
  notEnough_->setWordWrap(true);
  column->addWidget(notEnough_);

  history_ = new QWidget;
  auto* inner = new QVBoxLayout(history_);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(12);
  auto* sliderRow = new QHBoxLayout;
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setAccessibleName(QStringLiteral("Moment"));
  // Without the following_ test, each new snapshot in live mode would move the slider and thereby
  // pin the history to that index.
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    if (!following_ && value >= 0) session_.history().setScrubIndex(static_cast<size_t>(value));
  });
  sliderRow->addWidget(slider_, 1);
  age_ = new QLabel;
  age_->setMinimumWidth(48);
  age_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sliderRow->addWidget(age_);
  inner->addLayout(sliderRow);

  auto* buttons = new QHBoxLayout;
  live_ = new QPushButton(QStringLiteral("● Live"));
  live_->setObjectName(QStringLiteral("liveButton"));
  back_ = new QPushButton(QStringLiteral("◀ Step back"));
  forward_ = new QPushButton(QStringLiteral("Step forward ▶"));
  for (auto* b : {live_, back_, forward_}) {
    b->setAccessibleName(b->text());
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  connect(live_, &QPushButton::clicked, this, [this] { session_.history().setScrubIndex(std::nullopt); });
  connect(back_, &QPushButton::clicked, this, [this] {
    const auto& h = session_.history().state();
    // Stepping back from live starts at the newest snapshot: with 10 snapshots the first step goes
    // from index 9 to 8. The subtraction needs a non-empty list; follow() hides the button below
    // two snapshots.
    const size_t i = h.scrubIndex.value_or(h.snapshots->size() - 1);
    if (i > 0) session_.history().setScrubIndex(i - 1);
  });
  connect(forward_, &QPushButton::clicked, this, [this] {
    const auto& h = session_.history().state();
    // Stops at the newest snapshot and stays scrubbed there; returning to live takes the Live
    // button.
    if (h.scrubIndex && *h.scrubIndex + 1 < h.snapshots->size()) session_.history().setScrubIndex(*h.scrubIndex + 1);
  });
  inner->addLayout(buttons);

  serialHeading_ = new QLabel(QStringLiteral("Serial output at this point"));
  QFont headingFont = serialHeading_->font();
  headingFont.setWeight(QFont::DemiBold);
  serialHeading_->setFont(headingFont);
  inner->addWidget(serialHeading_);
  serial_ = new QPlainTextEdit;
  serial_->setReadOnly(true);
  serial_->setAccessibleName(QStringLiteral("Serial output at this point"));
  serial_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  serial_->setMaximumHeight(112);
  serial_->setObjectName(QStringLiteral("serialAtPoint"));
  inner->addWidget(serial_);
  column->addWidget(history_);

  auto* note = new QLabel(QStringLiteral(
      "Scrubbing pauses the live simulation on the canvas. Component glow/animation and any wired OLED reflect exactly "
      "what they looked like at this point in time."));
  note->setObjectName(QStringLiteral("timeTravelNote"));
  note->setWordWrap(true);
  inner->addWidget(note);

  subscription_ = session_.history().container().subscribe([this](const auto&, const auto&) { follow(); });
  // The subscription reports later changes, so the state at opening has to be read once by hand.
  follow();
}

void TimeTravelPanel::follow() {
  const auto& h = session_.history().state();
  const size_t n = h.snapshots->size();
  notEnough_->setVisible(n < 2);
  history_->setVisible(n >= 2);
  if (n < 2) return;
  const bool live = !h.scrubIndex;
  // A scrub index past the end is held to the newest snapshot: index 12 of 10 snapshots shows 9.
  const size_t i = live ? n - 1 : std::min(*h.scrubIndex, n - 1);
  following_ = true;
  // The range goes first, because QSlider clamps a value to its present range. Both calls can emit
  // valueChanged, so both lie inside the guard.
  slider_->setRange(0, static_cast<int>(n - 1));
  slider_->setValue(static_cast<int>(i));
  following_ = false;
  age_->setText(ageText((*h.snapshots)[n - 1]->tMs, (*h.snapshots)[i]->tMs));
  ThemeStyle::setSelected(live_, live);
  back_->setEnabled(i > 0);
  forward_->setEnabled(!live && i < n - 1);
  showSerial(i);
}

void TimeTravelPanel::showSerial(size_t index) {
  const auto& tail = (*session_.history().state().snapshots)[index]->serialTail;
  serialHeading_->setVisible(!tail.empty());
  serial_->setVisible(!tail.empty());
  QStringList lines;
  for (const auto& [board, boardLines] : tail)
    for (const auto& line : boardLines) lines << shownText(line);  // a sketch may print a line of any length
  const QString text = lines.join(QLatin1Char('\n'));
  if (serial_->toPlainText() != text) serial_->setPlainText(text);
}
