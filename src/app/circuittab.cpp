// One circuit's tab: its name (a click opens the circuit, a double click renames it) and its "×".
#include "circuittab.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

#include "themestyle.h"

namespace {
constexpr int NAME_MAX_WIDTH = 128;
// The most characters of a name laid out, tooltip included.
constexpr qsizetype NAME_MAX_SHOWN = 256;

// The start of a name that is laid out, ending in "…" where the name goes on.
QString shownName(const QString& name) {
  if (name.size() <= NAME_MAX_SHOWN) return name;
  qsizetype keep = NAME_MAX_SHOWN - 1;
  if (name.at(keep - 1).isHighSurrogate()) --keep;
  return name.first(keep) + QChar(0x2026);
}
constexpr int FIELD_WIDTH = 96;
}  // namespace

CircuitTab::CircuitTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tab"));
  setAttribute(Qt::WA_StyledBackground);
  setAttribute(Qt::WA_Hover);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 3, 4, 3);
  row->setSpacing(2);
  label_ = new QLabel;
  label_->setCursor(Qt::PointingHandCursor);
  label_->installEventFilter(this);
  row->addWidget(label_);
  close_ = new QToolButton;
  close_->setObjectName(QStringLiteral("tabClose"));
  close_->setText(QStringLiteral("×"));
  close_->setAutoRaise(true);
  // The "×" keeps its room while hidden, so that showing it under the pointer moves nothing.
  QSizePolicy keepRoom = close_->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  close_->setSizePolicy(keepRoom);
  close_->setVisible(false);
  connect(close_, &QToolButton::clicked, this, [this] { emit deleteRequested(circuitId_); });
  row->addWidget(close_);
}

void CircuitTab::showCircuit(const QString& circuitId, const QString& name, bool current, bool deletable) {
  circuitId_ = circuitId;
  name_ = name;
  deletable_ = deletable;
  // A stored name may be of any length: only its start, far more than the tab shows, is laid out.
  const QString start = shownName(name);
  // Cut with the font the theme gives the label, which a tab made before its first showing has not got yet.
  label_->ensurePolished();
  label_->setText(label_->fontMetrics().elidedText(start, Qt::ElideRight, NAME_MAX_WIDTH));
  label_->setToolTip(start);
  close_->setAccessibleName(QStringLiteral("Delete ") + start);
  if (!deletable) close_->setVisible(false);
  ThemeStyle::setSelected(this, current);
  QWidget::show();
}

void CircuitTab::enterEvent(QEnterEvent* event) {
  close_->setVisible(deletable_ && !editing());
  QWidget::enterEvent(event);
}

void CircuitTab::leaveEvent(QEvent* event) {
  close_->setVisible(false);
  QWidget::leaveEvent(event);
}

bool CircuitTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == label_) {
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      emit clicked(circuitId_);
      return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
      startEditing();
      return true;
    }
  }
  if (watched == field_ && event->type() == QEvent::FocusOut) finishEditing();
  return QWidget::eventFilter(watched, event);
}

void CircuitTab::startEditing() {
  if (field_) return;
  field_ = new QLineEdit(name_, this);
  field_->setObjectName(QStringLiteral("tabNameField"));
  field_->setFixedWidth(FIELD_WIDTH);
  field_->setAccessibleName(QStringLiteral("Circuit name"));
  field_->installEventFilter(this);
  connect(field_, &QLineEdit::returnPressed, this, &CircuitTab::finishEditing);
  static_cast<QHBoxLayout*>(layout())->insertWidget(0, field_);
  label_->hide();
  close_->hide();
  field_->setFocus();
  field_->selectAll();
}

void CircuitTab::finishEditing() {
  if (!field_) return;
  QLineEdit* field = std::exchange(field_, nullptr);
  const QString text = field->text().trimmed();
  field->removeEventFilter(this);
  field->hide();
  field->deleteLater();
  label_->show();
  if (!text.isEmpty()) emit renamed(circuitId_, text);
}
