// The core's scheduler on Qt's event loop: one-shot QTimers, a monotonic clock and the wall clock.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <unordered_map>

#include "state/scheduler.h"

class QTimer;

class QtScheduler final : public QObject, public vw::Scheduler {
 public:
  explicit QtScheduler(QObject* parent = nullptr);
  ~QtScheduler() override;

  vw::TimerId startTimer(double delayMs, std::function<void()> callback) override;
  void cancelTimer(vw::TimerId id) override;
  double wallClockMs() const override;
  double monotonicMs() const override;

 private:
  QElapsedTimer monotonic_;
  vw::TimerId nextId_ = 1;
  std::unordered_map<vw::TimerId, QTimer*> timers_;
};
