// The serial monitor: a board's last serial lines, oldest at the top, following the newest.
#include "serialmonitor.h"

#include <QFontDatabase>
#include <QScrollBar>

#include "showntext.h"

// Shows serial text read-only in a box of fixed height. showLines() rebuilds the text just when
// the lines differ from the copy of the last ones shown, and italics mark the placeholder of an
// empty monitor.
SerialMonitor::SerialMonitor(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setFixedHeight(96);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setAccessibleName(QStringLiteral("Serial Monitor"));
  setPlaceholderText(QStringLiteral("No output yet."));
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(11);
  mono.setItalic(true);
  setFont(mono);
}

void SerialMonitor::showLines(const std::vector<std::string>& lines) {
  if (lines == shownCopy_) return;
  shownCopy_ = lines;
  QFont f = font();
  f.setItalic(lines.empty());
  setFont(f);
  QString text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += QLatin1Char('\n');
    text += shownText(lines[i]);  // a sketch may print a line of any length
  }
  const bool atEnd = verticalScrollBar()->value() >= verticalScrollBar()->maximum() - 2;
  setPlainText(text);
  if (atEnd) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
