// The serial monitor: a board's last serial lines, oldest at the top, following the newest.
#pragma once

#include <QPlainTextEdit>
#include <vector>
#include <string>

class SerialMonitor final : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit SerialMonitor(QWidget* parent = nullptr);
  void showLines(const std::vector<std::string>& lines);

 private:
  std::vector<std::string> shownCopy_;
};
