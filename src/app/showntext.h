// The part of a document's text that a widget shows. A document may bring a text of any length (a
// project's name, a part's id, label or colour, a board's printed line); a widget lays out, measures
// and keeps as its label, tooltip or accessible name only its start, cut as the canvas cuts its
// texts, so that showing it costs the same however long it is. The stored text is never changed.
#pragma once

#include <QString>
#include <algorithm>
#include <string_view>

#include "symbol_text.h"

// The most UTF-16 units of one text that a widget shows, the last "…" where the text goes on.
inline constexpr qsizetype SHOWN_TEXT_MAX_UNITS = vw::CANVAS_TEXT_MAX_UNITS;

// The shown start of UTF-8 text, converted from no more of it than that needs.
inline QString shownText(std::string_view utf8) { return vw::canvasText(utf8); }

// The shown start of a text, without splitting a surrogate pair.
inline QString shownText(const QString& text) {
  if (text.size() <= SHOWN_TEXT_MAX_UNITS) return text;
  qsizetype keep = SHOWN_TEXT_MAX_UNITS - 1;
  if (text.at(keep - 1).isHighSurrogate()) --keep;
  return text.first(keep) + QChar(0x2026);
}

// A message of the core that may name a long text (a finding naming a part by its id, a reading
// naming a pin by its label): at most SHOWN_TEXT_MAX_UNITS units, its start and its end kept with
// "…" between, so that what the message says after the name still shows.
inline QString shownMessage(std::string_view utf8) {
  // Every 3 bytes of UTF-8 give at least one unit: this many bytes at either end give more units
  // than are kept there, and a character split at their edge lies outside what is kept.
  constexpr size_t ENOUGH_BYTES = 4 * static_cast<size_t>(SHOWN_TEXT_MAX_UNITS);
  if (utf8.size() <= ENOUGH_BYTES) {
    const QString whole = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (whole.size() <= SHOWN_TEXT_MAX_UNITS) return whole;
  }
  constexpr qsizetype END_UNITS = SHOWN_TEXT_MAX_UNITS / 4;
  const std::string_view headBytes = utf8.substr(0, ENOUGH_BYTES);
  const std::string_view tailBytes = utf8.substr(utf8.size() - std::min(utf8.size(), ENOUGH_BYTES));
  const QString head = QString::fromUtf8(headBytes.data(), static_cast<qsizetype>(headBytes.size()));
  const QString tail = QString::fromUtf8(tailBytes.data(), static_cast<qsizetype>(tailBytes.size()));
  qsizetype keepHead = SHOWN_TEXT_MAX_UNITS - END_UNITS - 1;
  if (head.at(keepHead - 1).isHighSurrogate()) --keepHead;
  qsizetype keepTail = std::min(END_UNITS, tail.size());
  if (keepTail > 0 && tail.at(tail.size() - keepTail).isLowSurrogate()) --keepTail;
  return head.first(keepHead) + QChar(0x2026) + tail.last(keepTail);
}
