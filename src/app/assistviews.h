// Small pieces shared by the assistant's views: the error line, the white answer box and the grey notes.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <optional>
#include <string>

#include "sidecolumn.h"
#include "themestyle.h"

// A red error line (hidden until it has a text); compact ones use the small text.
inline QLabel* assistErrorLine(bool compact = false) {
  auto* l = new QLabel;
  l->setWordWrap(true);
  l->setObjectName(QStringLiteral("assistError"));
  l->setProperty("compact", compact);
  l->hide();
  return l;
}

// A white bordered box holding a text with its line breaks kept and long lines wrapped.
inline QLabel* assistAnswerBox(bool compact = false) {
  auto* l = new QLabel;
  l->setObjectName(QStringLiteral("assistAnswer"));
  l->setProperty("compact", compact);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->hide();
  return l;
}

// How a grey note reads: the small text of an explanation, or the larger one of a status line.
enum class NoteLook { Plain, Italic, Status, ItalicStatus };

// A grey note.
inline QLabel* assistNote(const QString& text, NoteLook look = NoteLook::Plain) {
  auto* l = new QLabel(text);
  l->setObjectName(QStringLiteral("assistNote"));
  l->setProperty("italic", look == NoteLook::Italic || look == NoteLook::ItalicStatus);
  l->setProperty("status", look == NoteLook::Status || look == NoteLook::ItalicStatus);
  l->setWordWrap(true);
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
