// The tick timer: ticks the open project at the period of the simulation speed and records the history.
#include "state/simulation_clock.h"

namespace vw {

SimulationClock::SimulationClock(AppStore& store, HistoryStore& history, Scheduler& scheduler)
    : store_(store), history_(history), scheduler_(scheduler) {
  speedSubscription_ = store_.container().subscribe([this](const AppState& next, const AppState& previous) {
    if (running_ && next.settings.simSpeed != previous.settings.simSpeed) arm();
  });
}

SimulationClock::~SimulationClock() {
  speedSubscription_.unsubscribe();
  stop();
}

void SimulationClock::start() {
  running_ = true;
  arm();
}

void SimulationClock::stop() {
  running_ = false;
  if (timer_) scheduler_.cancelTimer(*timer_);
  timer_.reset();
}

void SimulationClock::arm() {
  if (timer_) scheduler_.cancelTimer(*timer_);
  timer_.reset();
  const auto period = tickPeriodMs(store_.state().settings.simSpeed);
  if (!running_ || !period) return;
  timer_ = scheduler_.startTimer(*period, [this] {
    timer_.reset();
    tick();
    if (running_ && !timer_) arm();
  });
}

void SimulationClock::tick() {
  if (history_.paused()) return;
  const double now = scheduler_.monotonicMs();
  store_.tickSimulation(now);
  const AppState& s = store_.state();
  history_.pushSnapshot(now, s.editor.solveResult, s.editor.oledFramebuffers, s.editor.rgbActivity, *s.editor.esp32Serial);
}

}  // namespace vw
