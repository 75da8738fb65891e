// The ESP32 sketch editor: monospace text with line numbers, marking the line a sketch error points at.
#pragma once

#include <QPlainTextEdit>
#include <cstddef>
#include <string>
#include <string_view>

// The longest sketch the editor takes, the largest a sketch file may be: a longer one (a document may
// bring any) would take seconds and hundreds of MB to lay out, and is shown by its start instead.
inline constexpr std::size_t SKETCH_EDIT_MAX_BYTES = std::size_t{1} << 20;
// The most lines of a sketch too long to edit that are shown, each cut as a widget cuts a long text.
inline constexpr int SKETCH_START_LINES = 200;

class SketchEditor final : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit SketchEditor(QWidget* parent = nullptr);

  // Shows the stored sketch; while the user types it is the typed text, unless it was replaced from elsewhere.
  // A sketch longer than SKETCH_EDIT_MAX_BYTES is shown by its start and cannot be edited here.
  void showCode(std::string_view code);
  // Whether the stored sketch shown is too long to edit here.
  bool tooLong() const { return tooLong_; }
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
  bool tooLong_ = false;
  // The text shown, as stored: a stored text the same as it is not laid out again.
  std::string shownCode_;
};
