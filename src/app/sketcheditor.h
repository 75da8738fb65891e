// The ESP32 sketch editor: monospace text with line numbers, marking the line a sketch error points at.
#pragma once

#include <QPlainTextEdit>
#include <string>
#include <string_view>

class SketchEditor final : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit SketchEditor(QWidget* parent = nullptr);

  // Shows the stored sketch; while the user types it is the typed text, unless it was replaced from elsewhere.
  void showCode(std::string_view code);
  // Marks the 1-based line of the board's error (0: none).
  void showErrorLine(int line);
  int errorLine() const { return errorLine_; }

  // Ten rows high in the properties panel; large, it takes the room it is given.
  void setLarge(bool large);

  int marginWidth() const;
  void paintMargin(QPaintEvent* event);

 signals:
  void codeEdited(const QString& code);
  void left();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void markErrorLine();

  QWidget* margin_ = nullptr;
  int errorLine_ = 0;
  bool showing_ = false;
  // The text shown, as stored: a stored text the same as it is not laid out again.
  std::string shownCode_;
};
