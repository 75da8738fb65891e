// Small pieces shared by the assistant's views: the error line, the white answer box and the grey notes.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <optional>
#include <string>

#include "sidecolumn.h"

// A red error line (hidden until it has a text).
inline QLabel* assistErrorLine(int pixelSize = 13) {
  auto* l = new QLabel;
  l->setWordWrap(true);
  l->setObjectName(QStringLiteral("assistError"));
  l->setStyleSheet(QStringLiteral("color: #e40014; font-size: %1px;").arg(pixelSize));
  l->hide();
  return l;
}

// A white bordered box holding a text with its line breaks kept and long lines wrapped.
inline QLabel* assistAnswerBox(int pixelSize = 13) {
  auto* l = new QLabel;
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->setStyleSheet(QStringLiteral("background: white; color: #1e2939; border: 1px solid #d1d5dc; border-radius: 4px;"
                                  " padding: 8px; font-size: %1px;")
                       .arg(pixelSize));
  l->hide();
  return l;
}

// A grey note; italic when asked.
inline QLabel* assistNote(const QString& text, bool italic = false, int pixelSize = 12) {
  auto* l = new QLabel(text);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("color: #6a7282; font-size: %1px;%2")
                       .arg(pixelSize)
                       .arg(italic ? QStringLiteral(" font-style: italic;") : QString()));
  return l;
}

// Shows the text in the label, or hides the label when there is none.
inline void showOptional(QLabel* label, const std::optional<std::string>& text) {
  label->setVisible(text.has_value());
  label->setText(text ? qtext(*text) : QString());
}

// A request's button (its busy text and disabled while the request runs) and its error line.
template <class State>
void showRequest(QPushButton* button, const QString& idleText, const QString& busyText, QLabel* error,
                 const State& request) {
  button->setText(request.loading ? busyText : idleText);
  button->setEnabled(!request.loading);
  showOptional(error, request.error);
}
