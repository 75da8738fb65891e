// The Live Narration view: the checkbox, the note, and the busy line, error and narration of the open dialog.
#pragma once

#include <QWidget>
#include <memory>

#include "assist/live_narration.h"

class AppSession;
class QCheckBox;
class QLabel;

class LiveNarrationPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int WIDTH = 384;

  explicit LiveNarrationPanel(AppSession& session, QWidget* parent = nullptr);
  ~LiveNarrationPanel() override;

  QCheckBox* checkBox() const { return check_; }
  QLabel* busyLine() const { return busy_; }
  QLabel* errorLine() const { return error_; }
  QLabel* narration() const { return narration_; }
  QLabel* waitingLine() const { return waiting_; }

 protected:
  // Narration lives while the view is shown: each showing starts afresh, hiding discards it.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void start();
  void stop();
  void refresh();

  AppSession& session_;
  std::unique_ptr<vw::LiveNarration> narrator_;
  vw::Subscription solveResults_;
  vw::Subscription shown_;
  QCheckBox* check_ = nullptr;
  QLabel* busy_ = nullptr;
  QLabel* error_ = nullptr;
  QLabel* narration_ = nullptr;
  QLabel* waiting_ = nullptr;
};
