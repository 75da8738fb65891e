// Which keys the focused control keeps for itself, so that the window's own keys leave it alone.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

// Input controls and multi-line text areas keep Ctrl+Z and Ctrl+Y for themselves; a choice list does not.
inline bool isTextOrInputControl(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QAbstractSlider*>(w) ||
         (qobject_cast<const QAbstractButton*>(w) && static_cast<const QAbstractButton*>(w)->isCheckable());
}

// Plain keys (Delete, R, Escape, the arrows) also stay with a choice list or a list that has the focus.
inline bool keepsPlainKeys(const QWidget* w) {
  return isTextOrInputControl(w) || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w);
}
