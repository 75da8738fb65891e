// The tick timer: ticks the open project at the period of the simulation speed and records the history.
#include "state/simulation_clock.h"

#include <algorithm>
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
  // The ticks lie on the grid of whole multiples of the period; the first one at least a period ahead.
  const auto period = tickPeriodMs(store_.state().settings.simSpeed);
  const double now = scheduler_.monotonicMs();
  nextDueMs_ = period ? std::ceil((now + *period) / *period) * *period - *period : now;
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
  timer_ = scheduler_.startTimer(nextDueMs_ - now, [this, period = *period] {
    timer_.reset();
    // A tick is stamped with its time on the grid, the latest one due when it fires (a timer
    // that wakes late skips the grid times it missed), never with the moment it fired.
    nextDueMs_ = std::max(nextDueMs_, std::floor(scheduler_.monotonicMs() / period) * period);
    tick(nextDueMs_);
    if (running_ && !timer_) armNext();
  });
}

void SimulationClock::tick() {
  const auto period = tickPeriodMs(store_.state().settings.simSpeed);
  const double now = scheduler_.monotonicMs();
  tick(period ? std::floor(now / *period) * *period : now);
}

void SimulationClock::tick(double tMs) {
  if (history_.paused()) return;
  store_.tickSimulation(tMs);
  history_.pushSnapshot(tMs, store_.state().editor);
}

}  // namespace vw
