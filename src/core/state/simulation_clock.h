// The tick timer: ticks the open project at the period of the simulation speed and records the history.
#pragma once

#include <optional>

#include "state/app_store.h"
#include "state/history_store.h"
#include "state/scheduler.h"

namespace vw {

// While running, fires every tickPeriodMs(simSpeed) ms, on the grid of whole
// multiples of the period of the monotonic clock: each tick is due one period
// after the previous one was due (a late tick does not delay the rest; ticks
// missed while the machine was busy are skipped); a change of simSpeed restarts
// it, so the first tick at the new speed comes at the first grid time at least
// one new period later. A speed outside the three names has no period: no ticks
// until it changes. Each tick, unless a past moment is viewed, calls
// tickSimulation with its grid time (the latest one due when the timer fires,
// not the moment it fired) and appends a snapshot stamped with it, so the
// boards' clocks, the scope's and the history's times are whole multiples of
// the period.
class SimulationClock {
 public:
  SimulationClock(AppStore& store, HistoryStore& history, Scheduler& scheduler);
  ~SimulationClock();
  SimulationClock(const SimulationClock&) = delete;
  SimulationClock& operator=(const SimulationClock&) = delete;

  void start();
  void stop();
  bool running() const { return running_; }
  // One tick at the latest grid time of the monotonic clock, as the timer runs it.
  void tick();
  // One tick stamped tMs.
  void tick(double tMs);

 private:
  // Starts the ticks afresh: the first one period from now.
  void arm();
  // Arms the tick due one period after nextDueMs_ (or the first such time still ahead).
  void armNext();

  AppStore& store_;
  HistoryStore& history_;
  Scheduler& scheduler_;
  Subscription speedSubscription_;
  std::optional<TimerId> timer_;
  bool running_ = false;
  double nextDueMs_ = 0;
};

}  // namespace vw
