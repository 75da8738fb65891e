// Sketch help: the statements and calls a sketch can use, each with a short example, and where the
// simulated board differs from a real ESP32, in a dialog over the window.
#pragma once

#include <QWidget>

class DialogFrame;
class QLabel;

// The help's content, built from the runtime's own table of predefined names and their entries.
class SketchHelpView final : public QWidget {
  Q_OBJECT

 public:
  explicit SketchHelpView(QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Opens the sketch help over the window that holds from (made at the first opening, kept for the next).
DialogFrame* openSketchHelp(QWidget* from);

// The sketch editor's help line, which links to the sketch help.
QLabel* newSketchHelpLine();
