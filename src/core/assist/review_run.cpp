// The review's run of a sketch on the stand-in board, with the learner's wiring behind its pins.
#include "assist/review_run.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "runtime/board_api.h"
#include "runtime/esp32_runtime.h"
#include "runtime/sketch_compiler.h"
#include "runtime/sketch_machine.h"
#include "runtime/standin_board_environment.h"

namespace vw {

namespace {

// The stand-in board, watching every pin call. A pin set to INPUT_PULLUP reads HIGH (what a pin
// pulled up reads while its button is open); every other pin reads what the learner's circuit holds
// it at, or 0 V, as on the stand-in, where the circuit gives it nothing.
class WatchedBoard final : public StandInBoardEnvironment {
 public:
  WatchedBoard(ReviewRun& run, const ReviewWiring& wiring) : run_(run), wiring_(wiring) {}

  Expected<SketchValue> callFunction(int functionId, SketchCall& call) override {
    const auto function = static_cast<BoardFunction>(functionId);
    switch (function) {
      case BoardFunction::PinMode: {
        PinUse& use = pinUse(call);
        use.mode = call.text(1);
        use.pulledUp = use.pulledUp || *use.mode == "INPUT_PULLUP";
        return SketchValue();
      }
      case BoardFunction::DigitalWrite: {
        write(pinUse(call), call.truthy(1));
        return SketchValue();
      }
      case BoardFunction::AnalogWrite: {
        PinUse& use = pinUse(call);
        const double value = call.number(1);
        if (!std::isnan(value)) {
          use.lowestAnalogWrite = std::min(use.lowestAnalogWrite, value);
          use.highestAnalogWrite = std::max(use.highestAnalogWrite, value);
        }
        write(use, value > 0);
        return SketchValue();
      }
      case BoardFunction::DigitalRead: {
        PinUse& use = pinUse(call);
        use.digitalReads = true;
        return SketchValue::number(use.mode == "INPUT_PULLUP" ? 1 : digitalReading(volts(use.pin)));
      }
      case BoardFunction::AnalogRead: {
        PinUse& use = pinUse(call);
        use.analogReads = true;
        return SketchValue::number(use.mode == "INPUT_PULLUP" ? ANALOG_READ_MAX : analogReading(volts(use.pin)));
      }
      case BoardFunction::SerialPrintln: ++run_.serialLines; break;
      case BoardFunction::DisplayShow: ++run_.framesShown; break;
      case BoardFunction::DisplayPrint:
      case BoardFunction::DisplayPrintln:
      case BoardFunction::DisplayDrawPixel:
      case BoardFunction::DisplayDrawLine:
      case BoardFunction::DisplayDrawRect:
      case BoardFunction::DisplayFillRect:
      case BoardFunction::DisplayDrawCircle:
      case BoardFunction::DisplayFillScreen: ++run_.drawCalls; break;
      default: break;
    }
    return StandInBoardEnvironment::callFunction(functionId, call);
  }

 private:
  PinUse& pinUse(SketchCall& call) {
    std::string label = call.text(0);
    if (!label.empty() && std::all_of(label.begin(), label.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      label = "D" + label;
    }
    for (auto& p : run_.pins) {
      if (p.pin == label) return p;
    }
    // As many labels as the board keeps drives for; further new ones share the last entry.
    if (run_.pins.size() >= MAX_DRIVEN_PINS) return run_.pins.back();
    PinUse use;
    use.pin = label;
    run_.pins.push_back(std::move(use));
    return run_.pins.back();
  }

  void write(PinUse& use, bool high) {
    ++use.writes;
    if (!use.level) {
      use.level = high;
      use.levelSinceMs = millisValue;
      return;
    }
    if (*use.level == high) return;
    const double stretch = millisValue - use.levelSinceMs;
    ++use.changes;
    if (stretch <= 0) ++use.instantChanges;
    use.longestStretchMs = std::max(use.longestStretchMs, stretch);
    use.level = high;
    use.levelSinceMs = millisValue;
  }

  double volts(const std::string& pin) const {
    const auto it = wiring_.volts.find(pin);
    return it == wiring_.volts.end() ? 0 : it->second;
  }

  ReviewRun& run_;
  const ReviewWiring& wiring_;
};

}  // namespace

const PinUse* ReviewRun::pin(std::string_view label) const {
  for (const auto& p : pins) {
    if (p.pin == label) return &p;
  }
  return nullptr;
}

bool ReviewRun::didSomething() const {
  if (serialLines > 0 || framesShown > 0) return true;
  // A sketch that watches its inputs is at work too, though nothing has changed them yet.
  return std::any_of(pins.begin(), pins.end(), [](const PinUse& p) { return p.writes > 0 || p.digitalReads || p.analogReads; });
}

ReviewRun runForReview(std::string_view code, const ReviewWiring& wiring, const ReviewRunLimits& limits) {
  ReviewRun run;
  WatchedBoard board(run, wiring);
  auto compiled = compileSketch(code, board);
  if (!compiled) {
    run.compileError = compiled.error();
    return run;
  }
  const SketchMachine& machine = *compiled->machine;
  for (size_t g = 0; g < machine.globals.size() && g < machine.globalNames.size(); ++g) {
    (machine.globals[g].type() == SketchValueType::Stub ? run.stubNames : run.knownNames).insert(machine.globalNames[g]);
  }
  for (const auto& p : board.predefinedNames()) {
    run.knownNames.insert(p.name);
    if (p.kind == SketchPredefined::Kind::Number) run.numberConstants[p.name] = p.number;
    for (const auto& [member, id] : p.members) run.knownNames.insert(p.name + "." + member);
  }

  std::optional<SketchActivation> activation = compiled->setup.start();
  bool inSetup = true;
  SketchStepGuard guard;
  long steps = 0;
  double now = 0;
  bool waited = false;  // the pass running has waited at least once
  for (int resumes = 0;; ++resumes) {
    if (resumes >= limits.maxResumes || steps >= limits.maxSteps) {
      run.cutShort = true;
      break;
    }
    run.ranMs = now;
    board.millisValue = now;
    if (!activation) activation = compiled->loop.start();
    guard.reset();
    const SketchRunResult r = activation->resume(guard);
    steps += static_cast<long>(guard.spentSteps());
    double next = now + limits.tickMs;
    if (r.status == SketchRunStatus::Failed) {
      run.error = r.message;
      run.errorLine = r.line;
      run.stoppedInSetup = inSetup;
      run.stoppedAtMs = now;
      break;
    }
    if (r.status == SketchRunStatus::Finished) {
      if (inSetup) run.setupFinished = true;
      else ++run.loopPasses;
      inSetup = false;
      activation.reset();
      // A real board starts loop() again at once; one that waited on its way comes straight back, as there,
      // while one that never waits is stepped as the window steps it.
      if (waited) next = now;
      waited = false;
    } else if (!std::isnan(r.delayMs) && r.delayMs > 0) {
      next = now + r.delayMs;
      waited = true;
    } else {
      waited = true;
    }
    if (next > limits.runMs) {
      run.ranMs = limits.runMs;
      break;
    }
    now = next;
  }
  return run;
}

}  // namespace vw
