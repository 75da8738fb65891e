// A sketch run on a stand-in board, bounded in time and work, with what it drove on each pin and when.
#include "assist/sketch_run.h"

#include <algorithm>
#include <cmath>

#include "runtime/esp32_runtime.h"

namespace vw {

namespace {

// Drives above this count as HIGH for blinking.
constexpr double ON_VOLTS = 1.65;
// Stretches that differ by less than this are the same rhythm.
constexpr double RHYTHM_TOLERANCE_MS = 1.0;

}  // namespace

const PinTrace* SketchRun::trace(std::string_view pin) const {
  for (const auto& t : pins) {
    if (t.pin == pin) return &t;
  }
  return nullptr;
}

SketchRun runSketch(std::string_view code, const SketchRunLimits& limits) {
  SketchRun run;
  Esp32Runtime board{std::string(code)};
  board.setSkipRepeats(true);
  long steps = 0;
  int resumes = 0;
  double now = 0;
  while (true) {
    const bool resumesNow = board.compiled() && !(board.wakeAtMs() && now < *board.wakeAtMs());
    const Esp32StepResult step = board.tick(now, {}, {});
    run.ranMs = now;
    for (const auto& drive : step.pinDriveVolts) {
      const std::string& pin = drive.first;
      const double volts = drive.second;
      auto it = std::find_if(run.pins.begin(), run.pins.end(), [&](const PinTrace& t) { return t.pin == pin; });
      if (it == run.pins.end()) {
        run.pins.push_back({pin, {}});
        it = run.pins.end() - 1;
      }
      if (it->levels.empty() || it->levels.back().volts != volts) it->levels.push_back({now, volts});
    }
    if (step.error) {
      run.error = step.error;
      run.errorLine = step.errorLine.value_or(0);
      run.stoppedAtMs = now;
      break;
    }
    if (resumesNow) {
      ++resumes;
      steps += board.lastResumeSteps();
    }
    // A delay that has already run out (delay(0)) wakes at the next step, as on the window's clock.
    double next = now + limits.tickMs;
    if (limits.wakeOnTime && board.wakeAtMs() && *board.wakeAtMs() > now) next = *board.wakeAtMs();
    if (!limits.wakeOnTime && board.wakeAtMs() && *board.wakeAtMs() > next) {
      // Nothing happens on the board until the delay ends: skip the idle steps.
      next = now + std::ceil((*board.wakeAtMs() - now) / limits.tickMs) * limits.tickMs;
    }
    if (next > limits.runMs) break;
    if (resumes >= limits.maxResumes || steps >= limits.maxSteps) {
      run.cutShort = true;
      break;
    }
    now = next;
  }
  return run;
}

std::optional<Blinking> blinkingOf(const PinTrace& trace) {
  // The stretches between changes of HIGH and LOW, from the first change on.
  std::vector<std::pair<bool, double>> stretches;  // on, length
  bool on = false;
  double since = 0;
  bool started = false;
  for (const auto& level : trace.levels) {
    const bool nowOn = level.volts >= ON_VOLTS;
    if (!started) {
      started = true;
      on = nowOn;
      since = level.atMs;
      continue;
    }
    if (nowOn == on) continue;
    stretches.emplace_back(on, level.atMs - since);
    on = nowOn;
    since = level.atMs;
  }
  // The first stretch may begin mid-way (setup's drive): judge the rhythm on the ones after it.
  if (stretches.size() > 2) stretches.erase(stretches.begin());
  std::vector<double> ons, offs;
  for (const auto& [isOn, length] : stretches) (isOn ? ons : offs).push_back(length);
  if (ons.empty() || offs.empty() || ons.size() + offs.size() < 3) return std::nullopt;
  const auto steady = [](const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [&](double x) { return std::fabs(x - v.front()) < RHYTHM_TOLERANCE_MS; });
  };
  if (!steady(ons) || !steady(offs) || ons.front() <= 0 || offs.front() <= 0) return std::nullopt;
  return Blinking{ons.front(), offs.front(), std::min(ons.size(), offs.size())};
}

}  // namespace vw
