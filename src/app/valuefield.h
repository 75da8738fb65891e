// A number field of the properties panel: typed values are taken as they are; the arrow keys step.
#pragma once

#include <QLineEdit>

class ValueField final : public QLineEdit {
  Q_OBJECT

 public:
  // minimum and step govern the arrow keys only; step 0 means any step (the arrow keys move by 1).
  ValueField(double minimum, double step, QWidget* parent = nullptr);

  // Shows the stored value; a text being typed that reads as that value is kept as it is.
  void showValue(double value);
  // The text as a number: an empty or unreadable text gives 0.
  static double parse(const QString& text);

 signals:
  void valueEdited(double value);
  void left();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  double minimum_;
  double step_;
};
