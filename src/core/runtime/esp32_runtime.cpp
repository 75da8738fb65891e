// The ESP32 board runtime: runs a board's sketch step by step against its pins, serial port and OLED display.
#include "runtime/esp32_runtime.h"

#include <algorithm>
#include <cmath>

#include "model/number_text.h"
#include "runtime/board_api.h"

namespace vw {

namespace {


// Lit unless the colour is the number 0: an omitted colour draws lit.
bool litColour(SketchCall& call, int index) {
  const SketchValue& v = call.arg(index);
  return !(v.isNumber() && v.asNumber() == 0);
}

double roundHalfUp(double v) { return std::floor(v + 0.5); }

}  // namespace

Esp32Runtime::Esp32Runtime(const std::string& code) {
  static const OledFramebufferPtr BLANK = publishOledFramebuffer(createOledFramebuffer());
  oledCommitted_ = BLANK;
  setCode(code);
}

std::vector<SketchPredefined> Esp32Runtime::predefinedNames() const { return boardPredefinedNames(); }

std::string Esp32Runtime::pinLabel(SketchCall& call, int index) {
  const SketchValue& v = call.arg(index);
  if (v.isNumber()) return "D" + formatNumber(v.asNumber());
  return call.text(index);
}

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
  pinDriveVolts_.emplace_back(label, volts);
}

Expected<SketchValue> Esp32Runtime::callFunction(int functionId, SketchCall& call) {
  switch (functionId) {
    case PIN_MODE: {
      const std::string label = pinLabel(call, 0);
      const SketchValue& mode = call.arg(1);
      if (!(mode.isText() && mode.textView() == "OUTPUT")) {
        std::erase_if(pinDriveVolts_, [&](const auto& entry) { return entry.first == label; });
      }
      return SketchValue();
    }
    case DIGITAL_WRITE: {
      const std::string label = pinLabel(call, 0);
      drive(label, call.truthy(1) ? LOGIC_HIGH_VOLTS : 0.0);
      return SketchValue();
    }
    case DIGITAL_READ: {
      const double v = find(pinInputVolts_, pinLabel(call, 0)).value_or(0);
      return SketchValue::number(v >= DIGITAL_THRESHOLD_VOLTS ? 1 : 0);
    }
    case ANALOG_READ: {
      const double v = find(pinInputVolts_, pinLabel(call, 0)).value_or(0);
      const double reading = roundHalfUp(v / ANALOG_FULL_SCALE_VOLTS * 1023);
      return SketchValue::number(std::clamp(reading, 0.0, 1023.0));
    }
    case ANALOG_WRITE: {
      const std::string label = pinLabel(call, 0);
      const double value = call.number(1);
      // Not-a-number passes the clamp; the co-simulation step leaves such a pin undriven.
      const double clamped = std::isnan(value) ? value : std::clamp(value, 0.0, 255.0);
      drive(label, clamped / 255 * LOGIC_HIGH_VOLTS);
      return SketchValue();
    }
    case PULSE_IN:
      return SketchValue::number(find(pulseInputs_, pinLabel(call, 0)).value_or(0));
    case MILLIS:
      return SketchValue::number(millisOverride_);
    case SERIAL_BEGIN:
      return SketchValue();
    case SERIAL_PRINT:
      serialLineBuffer_ += call.text(0);
      return SketchValue();
    case SERIAL_PRINTLN: {
      std::string line = std::move(serialLineBuffer_);
      serialLineBuffer_.clear();
      if (call.arg(0).type() != SketchValueType::unset) line += call.text(0);
      log(line);
      return SketchValue();
    }
    case DISPLAY_BEGIN:
      return SketchValue::boolean(true);
    case DISPLAY_CLEAR:
      clearOledFramebuffer(oledDraft_);
      textCursor_ = OledTextCursor{};
      return SketchValue();
    case DISPLAY_DISPLAY:
      oledCommitted_ = publishOledFramebuffer(oledDraft_);
      return SketchValue();
    case DISPLAY_SET_CURSOR:
      textCursor_.x = call.number(0);
      textCursor_.y = call.number(1);
      return SketchValue();
    case DISPLAY_SET_TEXT_SIZE:
      textCursor_.size = call.number(0);
      return SketchValue();
    case DISPLAY_SET_TEXT_COLOR:
      textCursor_.on = litColour(call, 0);
      return SketchValue();
    case DISPLAY_PRINT:
      emitOledText(oledDraft_, textCursor_, call.text(0), OledTextEnd::Print);
      return SketchValue();
    case DISPLAY_PRINTLN: {
      std::string text = call.arg(0).type() == SketchValueType::unset ? std::string() : call.text(0);
      emitOledText(oledDraft_, textCursor_, std::move(text), OledTextEnd::Println);
      return SketchValue();
    }
    case DISPLAY_DRAW_PIXEL:
      setOledPixel(oledDraft_, call.number(0), call.number(1), litColour(call, 2));
      return SketchValue();
    case DISPLAY_DRAW_LINE:
      drawOledLine(oledDraft_, call.number(0), call.number(1), call.number(2), call.number(3), litColour(call, 4));
      return SketchValue();
    case DISPLAY_DRAW_RECT:
      drawOledRect(oledDraft_, call.number(0), call.number(1), call.number(2), call.number(3), litColour(call, 4));
      return SketchValue();
    case DISPLAY_FILL_RECT:
      fillOledRect(oledDraft_, call.number(0), call.number(1), call.number(2), call.number(3), litColour(call, 4));
      return SketchValue();
    case DISPLAY_DRAW_CIRCLE:
      drawOledCircle(oledDraft_, call.number(0), call.number(1), call.number(2), litColour(call, 3));
      return SketchValue();
    case DISPLAY_FILL_SCREEN:
      fillOledRect(oledDraft_, 0, 0, OLED_WIDTH, OLED_HEIGHT, litColour(call, 0));
      return SketchValue();
    default:
      return Error{"unknown board function"};
  }
}

void Esp32Runtime::log(const std::string& line) {
  serialLog_.push_back(line);
  while (serialLog_.size() > SERIAL_LOG_MAX_LINES) serialLog_.pop_front();
}

void Esp32Runtime::resetExecutionState() {
  startMs_.reset();
  setupGen_.reset();
  loopGen_.reset();
  wakeAtMs_.reset();
  runtimeError_.reset();
  setupDone_ = false;
  pinDriveVolts_.clear();
}

void Esp32Runtime::compile() {
  // The old sketch's activations go before the sketch they run in.
  factory_.reset();
  auto compiled = compileSketch(code_, *this);
  if (compiled) {
    factory_ = std::move(*compiled);
    compileError_.reset();
  } else {
    compileError_ = compiled.error();
  }
}

void Esp32Runtime::setCode(const std::string& code) {
  if (code == code_ && factory_) return;
  code_ = code;
  resetExecutionState();
  compile();
}

void Esp32Runtime::resumeOnce(std::optional<SketchActivation>& activation, bool& finished, double nowMs) {
  guard_.steps = 0;
  const SketchRunResult r = activation->resume(guard_);
  finished = false;
  switch (r.status) {
    case SketchRunStatus::finished:
      finished = true;
      break;
    case SketchRunStatus::suspended:
      // A delay that is not a number wakes at the next step.
      if (!std::isnan(r.delayMs)) wakeAtMs_ = nowMs + std::max(0.0, r.delayMs);
      break;
    case SketchRunStatus::failed:
      runtimeError_ = r.message;
      break;
  }
}

Esp32StepResult Esp32Runtime::tick(double nowMs, PinValues inputVolts, PinValues pulseMicros) {
  pinInputVolts_ = std::move(inputVolts);
  pulseInputs_ = std::move(pulseMicros);
  if (!startMs_) startMs_ = nowMs;
  millisOverride_ = nowMs - *startMs_;

  if (factory_ && !runtimeError_ && !(wakeAtMs_ && nowMs < *wakeAtMs_)) {
    wakeAtMs_.reset();
    bool finished = false;
    if (!setupDone_) {
      if (!setupGen_) setupGen_.emplace(factory_->setup.start());
      resumeOnce(setupGen_, finished, nowMs);
      if (finished) {
        setupDone_ = true;
        setupGen_.reset();
      }
    } else {
      if (!loopGen_) loopGen_.emplace(factory_->loop.start());
      resumeOnce(loopGen_, finished, nowMs);
      if (finished) loopGen_.reset();
    }
  }

  Esp32StepResult result;
  result.pinDriveVolts = pinDriveVolts_;
  result.serialLog.assign(std::make_move_iterator(serialLog_.begin()), std::make_move_iterator(serialLog_.end()));
  serialLog_.clear();
  result.error = runtimeError_ ? runtimeError_ : compileError_;
  return result;
}

}  // namespace vw
