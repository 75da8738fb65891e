// The core's scheduler on Qt's event loop: one-shot QTimers, a monotonic clock and the wall clock.
#include "qtscheduler.h"

#include <QDateTime>
#include <QTimer>
#include <cmath>

QtScheduler::QtScheduler(QObject* parent) : QObject(parent) { monotonic_.start(); }

QtScheduler::~QtScheduler() {
  for (auto& [id, timer] : timers_) delete timer;
}

vw::TimerId QtScheduler::startTimer(double delayMs, std::function<void()> callback) {
  const vw::TimerId id = nextId_++;
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  connect(timer, &QTimer::timeout, this, [this, id, callback = std::move(callback)] {
    auto found = timers_.find(id);
    if (found == timers_.end()) return;
    found->second->deleteLater();
    timers_.erase(found);
    callback();
  });
  timers_.emplace(id, timer);
  // A callback never runs inside this call: QTimer fires from the event loop, even at 0 ms.
  timer->start(static_cast<int>(std::ceil(std::max(0.0, delayMs))));
  return id;
}

void QtScheduler::cancelTimer(vw::TimerId id) {
  auto found = timers_.find(id);
  if (found == timers_.end()) return;
  found->second->stop();
  found->second->deleteLater();
  timers_.erase(found);
}

double QtScheduler::wallClockMs() const { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()); }

double QtScheduler::monotonicMs() const { return static_cast<double>(monotonic_.nsecsElapsed()) / 1e6; }
