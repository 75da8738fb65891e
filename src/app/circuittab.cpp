// One circuit's tab: its name (a click opens the circuit, a double click renames it) and its "×".
#include "circuittab.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

#include "showntext.h"
#include "themestyle.h"

namespace {
// Shows one circuit's name as a tab and reports the user's wishes through signals, changing no
// circuit itself. showCircuit may refill the tab for another circuit, so the signals carry the id
// held at that moment. A filter on the label turns a left press into clicked and a double click
// into startEditing, which puts a text field in the label's place until finishEditing takes it
// away.
constexpr int NAME_MAX_WIDTH = 128;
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
  // A stored name may be of any length: only its start, far more than the tab shows, is laid out.
  name_ = shownText(name);
  deletable_ = deletable;
  const QString& start = name_;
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
      // Qt sends a press before the double click, so a circuit is opened before its name is
      // edited.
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
  // A field left as it came keeps the name, whose start alone it showed.
  if (!text.isEmpty() && text != name_) emit renamed(circuitId_, text);
}
