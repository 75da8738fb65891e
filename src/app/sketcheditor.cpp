// The ESP32 sketch editor: monospace text with line numbers, marking the line a sketch error points at.
#include "sketcheditor.h"

#include <QFontDatabase>
#include <algorithm>
#include <QPainter>
#include <QTextBlock>

#include "showntext.h"
#include "sketchmargin.h"
#include "themestyle.h"

namespace {

// The first lines of a sketch, each cut to what a widget shows, "…" on a last line where it goes on.
QString sketchStart(std::string_view code) {
  QString shown;
  int lines = 0;
  while (!code.empty() && lines < SKETCH_START_LINES) {
    const size_t end = code.find('\n');
    const std::string_view line = code.substr(0, end);
    if (lines++) shown += QLatin1Char('\n');
    shown += shownText(line);
    code = end == std::string_view::npos ? std::string_view() : code.substr(end + 1);
  }
  if (!code.empty()) shown += QStringLiteral("\n") + QChar(0x2026);
  return shown;
}

}  // namespace

SketchEditor::SketchEditor(QWidget* parent) : QPlainTextEdit(parent) {
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(12);
  setFont(mono);
  // Long lines wrap at the editor's width, so typing never scrolls the text sideways.
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setTabChangesFocus(false);
  setTabStopDistance(QFontMetricsF(mono).horizontalAdvance(QLatin1Char(' ')) * 2);
  // No spell checking or word prediction: this is code.
  setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  setAccessibleName(QStringLiteral("Sketch (C++)"));
  setLarge(false);
  margin_ = new SketchMargin(this);
  connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(marginWidth(), 0, 0, 0); });
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
    if (dy)
      margin_->scroll(0, dy);
    else
      margin_->update(0, rect.y(), margin_->width(), rect.height());
  });
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (showing_) return;
    const QString code = toPlainText();
    shownCode_ = code.toStdString();
    emit codeEdited(code);
  });
  setViewportMargins(marginWidth(), 0, 0, 0);
}

void SketchEditor::setLarge(bool large) {
  const int tenRows = fontMetrics().lineSpacing() * 10 + 12;
  if (large) {
    setMinimumHeight(tenRows);
    // setFixedHeight() in the other branch also caps the maximum, so the cap has to be lifted
    // here.
    setMaximumHeight(QWIDGETSIZE_MAX);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  } else {
    setFixedHeight(tenRows);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
}

void SketchEditor::showCode(std::string_view stored) {
  if (stored == shownCode_) return;
  shownCode_ = stored;
  tooLong_ = stored.size() > SKETCH_EDIT_MAX_BYTES;
  setReadOnly(tooLong_);
  const QString code =
      tooLong_ ? sketchStart(stored) : QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
  // A text stored from elsewhere while the user types here (Undo from the toolbar) replaces the typed
  // one; the cursor stays where it was, as far as the new text reaches.
  const int cursorAt = hasFocus() ? textCursor().position() : -1;
  showing_ = true;
  setPlainText(code);
  showing_ = false;
  if (cursorAt >= 0) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::min(cursorAt, static_cast<int>(code.size())));
    setTextCursor(cursor);
  }
  markErrorLine();
}

void SketchEditor::showErrorLine(int line) {
  if (line == errorLine_) return;
  errorLine_ = line;
  markErrorLine();
  margin_->update();
}

void SketchEditor::markErrorLine() {
  QList<QTextEdit::ExtraSelection> marks;
  const QTextBlock block = document()->findBlockByNumber(errorLine_ - 1);
  if (errorLine_ > 0 && block.isValid()) {
    QTextEdit::ExtraSelection mark;
    mark.format.setBackground(ThemeStyle::ERROR_LINE);
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    mark.cursor = QTextCursor(block);
    marks.append(mark);
  }
  setExtraSelections(marks);
}

int SketchEditor::marginWidth() const {
  // At least two digits are reserved, so the width stays the same up to 99 lines and grows at 100.
  const int digits = static_cast<int>(QString::number(std::max(1, blockCount())).size());
  return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(2, digits);
}

void SketchEditor::paintMargin(QPaintEvent* event) {
  QPainter painter(margin_);
  painter.fillRect(event->rect(), ThemeStyle::MARGIN);
  QTextBlock block = firstVisibleBlock();
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  while (block.isValid() && top <= event->rect().bottom()) {
    const int height = qRound(blockBoundingRect(block).height());
    if (block.isVisible()) {
      const int number = block.blockNumber() + 1;
      const bool error = number == errorLine_;
      if (error) painter.fillRect(0, top, margin_->width(), height, ThemeStyle::ERROR_LINE);
      QFont f = font();
      f.setBold(error);
      painter.setFont(f);
      painter.setPen(error ? ThemeStyle::ERROR_LINE_NUMBER : ThemeStyle::LINE_NUMBER);
      // A wrapped line's number stands beside its first row.
      painter.drawText(0, top, margin_->width() - 4, std::min(height, fontMetrics().lineSpacing() + 4),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(number));
    }
    block = block.next();
    top += height;
  }
}

void SketchEditor::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  const QRect r = contentsRect();
  margin_->setGeometry(QRect(r.left(), r.top(), marginWidth(), r.height()));
}

void SketchEditor::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  emit left();
}
