// A number field of the properties panel: typed values are taken as they are; the arrow keys step.
#include "valuefield.h"

#include <QKeyEvent>
#include <algorithm>

// Sends numbers out through valueEdited: typed text goes out as parsed, with no clamping, while Up
// and Down step from the current text, clamp to the minimum and rewrite it. textEdited fires for
// user edits only, so the setText calls here cause no second signal.
ValueField::ValueField(double minimum, double step, QWidget* parent)
    : QLineEdit(parent), minimum_(minimum), step_(step) {
  setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { emit valueEdited(parse(text)); });
}

double ValueField::parse(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  return ok ? value : 0;
}

void ValueField::showValue(double value) {
  // While the user types, the text stays as typed ("4.50", "") as long as it reads as the stored value;
  // a value stored from elsewhere (Undo, a preset) replaces it.
  if (hasFocus() && parse(text()) == value) return;
  const QString text = QString::number(value, 'g', 15);
  if (text != this->text()) setText(text);
}

void ValueField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    const double step = step_ > 0 ? step_ : 1;
    // With minimum 0 and step 0, Down on "0.5" gives max(0, 0.5 - 1) = 0.
    const double next = std::max(minimum_, parse(text()) + (event->key() == Qt::Key_Up ? step : -step));
    setText(QString::number(next, 'g', 15));
    emit valueEdited(next);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void ValueField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  emit left();
}
