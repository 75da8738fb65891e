// The ESP32 board runtime: runs a board's sketch step by step against its pins, serial port and OLED display.
#include "runtime/esp32_runtime.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/number_text.h"
#include "runtime/board_api.h"
#include "runtime/serial_line.h"

namespace vw {

namespace {

// Halves go toward plus infinity, also below zero: -2.5 becomes -2, where std::round would give
// -3.
double roundHalfUp(double v) { return std::floor(v + 0.5); }

}  // namespace

// Half scale, 1.65 V, lands on 511.5 and reads 512. The clamp comes after the rounding, so 5 V
// reads 1023 and a negative voltage reads 0.
double analogReading(double volts) {
  return std::clamp(roundHalfUp(volts / ANALOG_FULL_SCALE_VOLTS * ANALOG_READ_MAX), 0.0, ANALOG_READ_MAX);
}

Esp32Runtime::Esp32Runtime(const std::string& code) { setCode(code); }

std::int64_t Esp32Runtime::callCost(int functionId, const SketchCall& call) const {
  return boardCallCost(static_cast<BoardFunction>(functionId), call, display_.draft);
}

std::vector<SketchPredefined> Esp32Runtime::predefinedNames() const { return boardPredefinedNames(); }

// A numeric pin 5 becomes the label D5, so sketches that name pins by number or by text reach the
// same entry.
std::string Esp32Runtime::pinLabel(SketchCall& call, int index) {
  const SketchValue& v = call.arg(index);
  if (v.isNumber()) return "D" + formatNumber(v.asNumber());
  return call.text(index);
}

// An absent label gives nothing, and the read calls turn that into 0.
std::optional<double> Esp32Runtime::find(const PinValues& values, std::string_view label) {
  for (const auto& [k, v] : values) {
    if (k == label) return v;
  }
  return std::nullopt;
}

void Esp32Runtime::drive(const std::string& label, double volts) {
  for (auto& [k, v] : pinDriveVolts_) {
    if (k == label) {
      v = volts;
      return;
    }
  }
  if (pinDriveVolts_.size() < MAX_DRIVEN_PINS) pinDriveVolts_.emplace_back(label, volts);
}

Expected<SketchValue> Esp32Runtime::callFunction(int functionId, SketchCall& call) {
  std::string scratch;  // the text form of an argument that is not a text
  switch (static_cast<BoardFunction>(functionId)) {
    case BoardFunction::PinMode: {
      const std::string label = pinLabel(call, 0);
      const SketchValue& mode = call.arg(1);
      const bool output = mode.isText() && mode.textView() == "OUTPUT";
      const bool pullUp = mode.isText() && mode.textView() == "INPUT_PULLUP";
      if (!output) std::erase_if(pinDriveVolts_, [&](const auto& entry) { return entry.first == label; });
      std::erase(pullUpPins_, label);
      if (pullUp && pullUpPins_.size() < MAX_DRIVEN_PINS) pullUpPins_.push_back(label);
      return SketchValue();
    }
    case BoardFunction::DigitalWrite: {
      const std::string label = pinLabel(call, 0);
      drive(label, call.truthy(1) ? LOGIC_HIGH_VOLTS : 0.0);
      return SketchValue();
    }
    case BoardFunction::DigitalRead: {
      const double v = find(pinInputVolts_, pinLabel(call, 0)).value_or(0);
      return SketchValue::number(digitalReading(v));
    }
    case BoardFunction::AnalogRead: {
      const double v = find(pinInputVolts_, pinLabel(call, 0)).value_or(0);
      return SketchValue::number(analogReading(v));
    }
    case BoardFunction::AnalogWrite: {
      const std::string label = pinLabel(call, 0);
      const double value = call.number(1);
      // Not-a-number passes the clamp; the co-simulation step leaves such a pin undriven.
      const double clamped = std::isnan(value) ? value : std::clamp(value, 0.0, 255.0);
      drive(label, clamped / 255 * LOGIC_HIGH_VOLTS);
      return SketchValue();
    }
    case BoardFunction::PulseIn:
      return SketchValue::number(find(pulseInputs_, pinLabel(call, 0)).value_or(0));
    case BoardFunction::Millis:
      return SketchValue::number(std::floor(elapsedMs_));
    case BoardFunction::SerialBegin:
      return SketchValue();
    case BoardFunction::SerialPrint:
      serialLine_.print(textArgument(call, 0, scratch));
      return SketchValue();
    case BoardFunction::SerialPrintln:
      if (call.arg(0).type() != SketchValueType::Unset) serialLine_.print(textArgument(call, 0, scratch));
      appendSerialLog(serialLine_.finishLine());
      return SketchValue();
    default:
      if (isDisplayFunction(static_cast<BoardFunction>(functionId))) {
        return display_.call(static_cast<BoardFunction>(functionId), call);
      }
      if (isHelperFunction(static_cast<BoardFunction>(functionId))) {
        return callHelperFunction(static_cast<BoardFunction>(functionId), call, random_, elapsedMs_);
      }
      return Error{"unknown board function"};
  }
}

// Goes straight to the log and leaves a half-built print line alone, so it has to apply the length
// bound itself.
void Esp32Runtime::log(const std::string& line) { appendSerialLog(boundedSerialLine(line)); }

void Esp32Runtime::appendSerialLog(std::string line) {
  serialLog_.push_back(std::move(line));
  while (serialLog_.size() > SERIAL_LOG_MAX_LINES) serialLog_.pop_front();
}

void Esp32Runtime::resetExecutionState() {
  startMs_.reset();
  setupActivation_.reset();
  loopActivation_.reset();
  wakeAtMs_.reset();
  runtimeError_.reset();
  runtimeErrorLine_ = 0;
  setupDone_ = false;
  pinDriveVolts_.clear();
  pullUpPins_.clear();
  random_ = BoardRandom{};
}

void Esp32Runtime::compile() {
  // The old sketch's activations go before the sketch they run in.
  sketch_.reset();
  SketchResult<CompiledSketch> compiled = compileSketch(code_, *this);
  if (compiled) {
    sketch_ = std::move(compiled.value());
    compileError_.reset();
    compileErrorLine_ = 0;
  } else {
    compileError_ = compiled.error().message;
    compileErrorLine_ = compiled.error().line;
  }
}

void Esp32Runtime::setCode(const std::string& code) {
  // The second condition makes the constructor compile even an empty text, which equals the
  // initial code_, and lets a failed text be tried again.
  if (code == code_ && sketch_) return;
  code_ = code;
  resetExecutionState();
  compile();
}

void Esp32Runtime::rememberState() {
  remembered_ = std::make_unique<Remembered>(
      Remembered{pinDriveVolts_, serialLog_, serialLine_, display_.draft, display_.committed, display_.cursor});
}

bool Esp32Runtime::sameAsRemembered() const {
  if (!remembered_) return false;
  const Remembered& r = *remembered_;
  const OledFramebufferPtr& committed = display_.committed;
  const bool sameCommitted = r.committed == committed || (r.committed && committed && *r.committed == *committed);
  return r.drives == pinDriveVolts_ && r.serialLog == serialLog_ && r.serialLine == serialLine_ &&
         r.cursor == display_.cursor && sameCommitted && r.draft == display_.draft;
}

void Esp32Runtime::resumeOnce(std::optional<SketchActivation>& activation, bool& finished, double nowMs) {
  guard_.skipRepeatsFrom = skipRepeats_ ? SKIP_REPEATS_FROM : std::numeric_limits<int>::max();
  const SketchRunResult r = activation->resume(guard_);
  remembered_.reset();
  finished = false;
  switch (r.status) {
    case SketchRunStatus::Finished:
      finished = true;
      break;
    case SketchRunStatus::Suspended:
      // A delay that is not a number wakes at the next step.
      if (!std::isnan(r.delayMs)) wakeAtMs_ = nowMs + std::max(0.0, r.delayMs);
      break;
    case SketchRunStatus::Failed:
      runtimeError_ = r.message;
      runtimeErrorLine_ = r.line;
      break;
  }
}

std::optional<int> Esp32Runtime::errorLine() const {
  const int line = runtimeError_ ? runtimeErrorLine_ : compileError_ ? compileErrorLine_ : 0;
  if (line <= 0) return std::nullopt;
  return line;
}

Esp32StepResult Esp32Runtime::tick(double nowMs, PinValues inputVolts, PinValues pulseMicros) {
  pinInputVolts_ = std::move(inputVolts);
  pulseInputs_ = std::move(pulseMicros);
  if (!startMs_) startMs_ = nowMs;
  elapsedMs_ = nowMs - *startMs_;

  if (sketch_ && !runtimeError_ && !(wakeAtMs_ && nowMs < *wakeAtMs_)) {
    wakeAtMs_.reset();
    // One budget for the whole step, however many passes of loop() it runs.
    guard_.reset();
    bool finished = false;
    if (!setupDone_) {
      if (!setupActivation_) setupActivation_.emplace(sketch_->setup.start());
      resumeOnce(setupActivation_, finished, nowMs);
      if (finished) {
        setupDone_ = true;
        setupActivation_.reset();
      }
    } else {
      // A pass that wakes from its delay in this step and then returns begins the next pass at
      // once, so a blink keeps the time its delays give; at most one pass begins per step, so a
      // loop() without a delay still runs once a step.
      bool mayBegin = true;
      if (!loopActivation_) {
        loopActivation_.emplace(sketch_->loop.start());
        mayBegin = false;
      }
      resumeOnce(loopActivation_, finished, nowMs);
      if (finished) {
        loopActivation_.reset();
        if (mayBegin && !runtimeError_) {
          loopActivation_.emplace(sketch_->loop.start());
          resumeOnce(loopActivation_, finished, nowMs);
          if (finished) loopActivation_.reset();
        }
      }
    }
  }

  Esp32StepResult result;
  result.pinDriveVolts = pinDriveVolts_;
  result.pullUpPins = pullUpPins_;
  result.serialLog.assign(std::make_move_iterator(serialLog_.begin()), std::make_move_iterator(serialLog_.end()));
  serialLog_.clear();
  result.error = runtimeError_ ? runtimeError_ : compileError_;
  result.errorLine = errorLine();
  return result;
}

}  // namespace vw
