// The manual scheduler: timers that fire as a test moves time forward.
#include "state/scheduler.h"

#include <algorithm>

namespace vw {

// Keeps pending timers in a map ordered by due time and fires them from the front as the clock is
// advanced.
TimerId ManualScheduler::startTimer(double delayMs, std::function<void()> callback) {
  const TimerId id = nextId_++;
  timers_.emplace(std::make_pair(now_ + std::max(0.0, delayMs), id), std::move(callback));
  return id;
}

void ManualScheduler::cancelTimer(TimerId id) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->first.second == id) {
      timers_.erase(it);
      return;
    }
  }
}

void ManualScheduler::advance(double ms) {
  const double end = now_ + std::max(0.0, ms);
  while (!timers_.empty() && timers_.begin()->first.first <= end) {
    // Taken out before it runs, so the callback may start or cancel timers; one it starts with no
    // delay still fires within this advance.
    auto node = timers_.extract(timers_.begin());
    now_ = std::max(now_, node.key().first);
    if (node.mapped()) node.mapped()();
  }
  now_ = end;
}

}  // namespace vw
