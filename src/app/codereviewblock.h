// The code review block of the ESP32 section: "Review with AI", its error and the review.
#pragma once

#include <QWidget>

#include "state/state_container.h"

class AppSession;
class QLabel;
class QPushButton;
class QScrollArea;

class CodeReviewBlock final : public QWidget {
  Q_OBJECT

 public:
  explicit CodeReviewBlock(AppSession& session, QWidget* parent = nullptr);
  ~CodeReviewBlock() override;

  QPushButton* reviewButton() const { return button_; }
  QLabel* errorLine() const { return error_; }
  QLabel* review() const { return review_; }

 private:
  void refresh();

  AppSession& session_;
  QPushButton* button_ = nullptr;
  QLabel* error_ = nullptr;
  QScrollArea* reviewArea_ = nullptr;
  QLabel* review_ = nullptr;
  vw::Subscription subscription_;
};
