// The tick timer: ticks the open project at the period of the simulation speed and records the history.
#include "state/simulation_clock.h"

#include <cmath>

namespace vw {

SimulationClock::SimulationClock(AppStore& store, HistoryStore& history, Scheduler& scheduler)
    : store_(store), history_(history), scheduler_(scheduler) {
  speedSubscription_ = store_.container().subscribe([this](const AppState& next, const AppState& previous) {
    if (running_ && next.settings.simSpeed != previous.settings.simSpeed) arm();
  });
}

SimulationClock::~SimulationClock() { stop(); }

void SimulationClock::start() {
  running_ = true;
  arm();
}

void SimulationClock::arm() {
  nextDueMs_ = scheduler_.monotonicMs();
  armNext();
}

void SimulationClock::stop() {
  running_ = false;
  if (timer_) scheduler_.cancelTimer(*timer_);
  timer_.reset();
}

void SimulationClock::armNext() {
  if (timer_) scheduler_.cancelTimer(*timer_);
  timer_.reset();
  const auto period = tickPeriodMs(store_.state().settings.simSpeed);
  if (!running_ || !period) return;
  // The next tick is due one period after the one before was due, not after it
  // ended, so ticks keep the rate. Ticks missed while the machine was busy are
  // skipped, never run in a burst: the next due time is the first one still ahead.
  const double now = scheduler_.monotonicMs();
  nextDueMs_ += *period;
  if (nextDueMs_ <= now) nextDueMs_ += (std::floor((now - nextDueMs_) / *period) + 1) * *period;
  timer_ = scheduler_.startTimer(nextDueMs_ - now, [this] {
    timer_.reset();
    tick();
    if (running_ && !timer_) armNext();
  });
}

void SimulationClock::tick() {
  if (history_.paused()) return;
  const double now = scheduler_.monotonicMs();
  store_.tickSimulation(now);
  history_.pushSnapshot(now, store_.state().editor);
}

}  // namespace vw
