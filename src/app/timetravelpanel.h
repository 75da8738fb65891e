// The body of the Time Travel dialog: the history slider, the age of the shown moment, Live and the step buttons.
#pragma once

#include <QString>
#include <QWidget>

#include "state/state_container.h"

class AppSession;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;

class TimeTravelPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit TimeTravelPanel(AppSession& session, QWidget* parent = nullptr);

  // "now" under 0.05 s, otherwise "-2.4s": how far the shown moment lies behind the last one.
  static QString ageText(double lastMs, double shownMs);

  QLabel* notEnough() const { return notEnough_; }
  QSlider* slider() const { return slider_; }
  QLabel* age() const { return age_; }
  QPushButton* liveButton() const { return live_; }
  QPushButton* backButton() const { return back_; }
  QPushButton* forwardButton() const { return forward_; }
  QPlainTextEdit* serialBox() const { return serial_; }

 private:
  void follow();
  void showSerial(size_t index);

  AppSession& session_;
  QLabel* notEnough_ = nullptr;
  QWidget* history_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* age_ = nullptr;
  QPushButton* live_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* forward_ = nullptr;
  QLabel* serialHeading_ = nullptr;
  QPlainTextEdit* serial_ = nullptr;
  bool following_ = false;
  vw::Subscription subscription_;
};
