// Clocks and one-shot timers, as the application's event loop provides them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace vw {

using TimerId = std::uint64_t;

// Timers fire on the interface thread, between events; a callback never runs
// inside the call that started its timer.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Runs the callback once, delayMs after now. Returns an id for cancelTimer (never 0).
  virtual TimerId startTimer(double delayMs, std::function<void()> callback) = 0;
  // Cancels a timer that has not fired yet; other ids are ignored.
  virtual void cancelTimer(TimerId id) = 0;
  // Milliseconds since the Unix epoch.
  virtual double wallClockMs() const = 0;
  // Milliseconds since some fixed moment, never going back.
  virtual double monotonicMs() const = 0;
};

// A scheduler whose time moves only when told: for tests and for headless runs.
class ManualScheduler final : public Scheduler {
 public:
  explicit ManualScheduler(double wallClockStartMs = 0) : wallStart_(wallClockStartMs) {}

  TimerId startTimer(double delayMs, std::function<void()> callback) override;
  void cancelTimer(TimerId id) override;
  double wallClockMs() const override { return wallStart_ + now_; }
  double monotonicMs() const override { return now_; }

  // Moves time forward by ms, firing every timer that falls due on the way,
  // in order of due time (then of starting), each with the clock at its due time.
  void advance(double ms);
  size_t pendingTimers() const { return timers_.size(); }

 private:
  double wallStart_ = 0;
  double now_ = 0;
  TimerId nextId_ = 1;
  // Keyed by (due time, id), so equal due times fire in the order they were started.
  std::map<std::pair<double, TimerId>, std::function<void()>> timers_;
};

}  // namespace vw
