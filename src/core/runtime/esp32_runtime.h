// The ESP32 board runtime: runs a board's sketch step by step against its pins, serial port and OLED display.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/board_api.h"
#include "runtime/oled_framebuffer.h"
#include "runtime/serial_line.h"
#include "runtime/sketch_compiler.h"
#include "runtime/sketch_environment.h"

namespace vw {

inline constexpr double LOGIC_HIGH_VOLTS = 3.3;
inline constexpr double DIGITAL_THRESHOLD_VOLTS = 1.65;
inline constexpr double ANALOG_FULL_SCALE_VOLTS = 3.3;
inline constexpr double ECHO_MICROSECONDS_PER_CM = 58;
inline constexpr size_t SERIAL_LOG_MAX_LINES = 200;
// The most pin labels the drive map keeps: a board has fewer pins, so this leaves every real pin
// its drive, while a sketch that writes ever new labels ("P" + i) cannot make every write and every
// step's copy of the map slower without end. Writes to further new labels are dropped.
inline constexpr size_t MAX_DRIVEN_PINS = 64;
inline constexpr double ANALOG_READ_MAX = 1023;
// The board's internal pull-up of a pin set to INPUT_PULLUP: about 45 kΩ to 3.3 V.
inline constexpr double PULL_UP_OHMS = 45000;

// What analogRead gives for a pin at this voltage (relative to the board's GND): 0 V to 3.3 V onto
// 0 to 1023, rounded to the nearest whole number (halves upward) and clamped.
double analogReading(double volts);
// What digitalRead gives: 1 at or above the threshold, else 0.
inline int digitalReading(double volts) { return volts >= DIGITAL_THRESHOLD_VOLTS ? 1 : 0; }

// Pin label to value, in the order the labels were first set.
using PinValues = std::vector<std::pair<std::string, double>>;

struct Esp32StepResult {
  PinValues pinDriveVolts;
  // The pins set to INPUT_PULLUP: each is pulled up to LOGIC_HIGH_VOLTS through PULL_UP_OHMS.
  std::vector<std::string> pullUpPins;
  std::vector<std::string> serialLog;
  std::optional<std::string> error;
  std::optional<int> errorLine;  // the sketch line of the error, when it is known
};

// One board. It is the environment its sketch calls into, so it stays where
// it was made (it is neither copied nor moved).
class Esp32Runtime final : public SketchEnvironment {
 public:
  explicit Esp32Runtime(const std::string& code);
  Esp32Runtime(const Esp32Runtime&) = delete;
  Esp32Runtime& operator=(const Esp32Runtime&) = delete;

  // Recompiles when the text differs from the last one or nothing is compiled.
  void setCode(const std::string& code);
  // One simulation step at time stamp nowMs (a monotonic clock, in ms), with
  // the pin voltages relative to the board's GND and the echo pulses (µs).
  Esp32StepResult tick(double nowMs, PinValues inputVolts, PinValues pulseMicros);
  // The frame last published with display.display(); shared, never changed.
  const OledFramebufferPtr& getOledFramebuffer() const { return display_.committed; }
  void resetExecutionState();

  // Lets the sketch's machine count the rounds of a loop that repeats itself exactly instead of
  // running them: the same outcome, sooner. Off unless asked for.
  void setSkipRepeats(bool on) { skipRepeats_ = on; }

  // The board's environment.
  std::vector<SketchPredefined> predefinedNames() const override;
  Expected<SketchValue> callFunction(int functionId, SketchCall& call) override;
  std::int64_t callCost(int functionId, const SketchCall& call) const override;
  void log(const std::string& line) override;
  void rememberState() override;
  bool sameAsRemembered() const override;

  const std::string& code() const { return code_; }
  bool compiled() const { return sketch_.has_value(); }
  const std::optional<std::string>& compileError() const { return compileError_; }
  // The sketch line of the current error: the line of a runtime error, else
  // that of the compile error ("Line N: ..." gives N); none when there is no
  // error or its line is not known.
  std::optional<int> errorLine() const;
  // The time stamp before which the waiting sketch is not resumed, nothing when it is not waiting.
  const std::optional<double>& wakeAtMs() const { return wakeAtMs_; }
  // What the last step spent of the step guard's budget (one budget for every pass of loop() the step
  // runs), in loop-body entries (its costly calls and long runs of code counted as the entries they are worth).
  long lastResumeSteps() const { return static_cast<long>(guard_.spentSteps()); }

 private:
  void compile();
  void appendSerialLog(std::string line);
  void resumeOnce(std::optional<SketchActivation>& activation, bool& finished, double nowMs);
  static std::string pinLabel(SketchCall& call, int index);
  static std::optional<double> find(const PinValues& values, std::string_view label);
  void drive(const std::string& label, double volts);

  std::string code_;
  std::optional<CompiledSketch> sketch_;
  std::optional<std::string> compileError_;
  int compileErrorLine_ = 0;
  std::optional<std::string> runtimeError_;
  int runtimeErrorLine_ = 0;
  std::optional<double> startMs_;
  double elapsedMs_ = 0;
  std::optional<SketchActivation> setupActivation_;
  bool setupDone_ = false;
  std::optional<SketchActivation> loopActivation_;
  std::optional<double> wakeAtMs_;
  PinValues pinDriveVolts_;
  PinValues pinInputVolts_;
  PinValues pulseInputs_;
  std::deque<std::string> serialLog_;
  SerialLineBuilder serialLine_;
  BoardDisplay display_;
  SketchStepGuard guard_;
  BoardRandom random_;
  std::vector<std::string> pullUpPins_;  // the pins set to INPUT_PULLUP, in the order they were set
  bool skipRepeats_ = false;
  // What a sketch can change within a resume, as remembered for finding a repeat.
  struct Remembered {
    PinValues drives;
    std::deque<std::string> serialLog;
    SerialLineBuilder serialLine;
    OledFramebuffer draft;
    OledFramebufferPtr committed;
    OledTextCursor cursor;
  };
  std::unique_ptr<Remembered> remembered_;
};

}  // namespace vw
