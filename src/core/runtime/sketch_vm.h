// The sketch virtual machine: resumable activations of setup and loop that run bytecode on a heap-allocated stack.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "runtime/sketch_machine.h"

namespace vw {

// Where a board that asks for it starts looking for a loop that repeats itself exactly.
inline constexpr int SKIP_REPEATS_FROM = 1024;

enum class SketchRunStatus { Finished, Suspended, Failed };

struct SketchRunResult {
  SketchRunStatus status = SketchRunStatus::Finished;
  double delayMs = 0;   // suspended: the requested delay (may be not-a-number)
  std::string message;  // failed: the runtime error
  int line = 0;         // failed: the source line it happened on (0: unknown)
};

// One activation of a routine: its frames and values live here, so a
// suspension is just returning with them kept.
class SketchActivation {
 public:
  // An activation of function index in machine (-1: an empty routine).
  SketchActivation(std::shared_ptr<SketchMachine> machine, int function);
  ~SketchActivation();
  SketchActivation(SketchActivation&&) noexcept;
  SketchActivation& operator=(SketchActivation&&) noexcept;
  SketchActivation(const SketchActivation&) = delete;
  SketchActivation& operator=(const SketchActivation&) = delete;

  // Runs until finished, suspended at a delay, or failed. A finished or failed
  // activation is not run again: resuming it repeats its outcome. Never throws.
  SketchRunResult resume(SketchStepGuard& guard) noexcept;
  bool ended() const { return ended_; }

 private:
  struct Frame {
    int function;
    std::uint32_t ip;    // word offset, saved while a callee runs
    std::uint32_t base;  // stack index of the first parameter
  };

  SketchRunResult run(SketchStepGuard& guard);
  // Calls the script function at stack index callee, with argc arguments
  // above it up to top_: pads or drops them to its parameters and pushes its
  // frame as frames_[depth - 1], top_ above its slots (the caller's ip must be
  // stored). A call of setup or loop runs nothing and leaves unset.
  bool callFunction(std::size_t callee, std::uint32_t argc, std::size_t& depth, std::string& error);
  bool growStack(std::size_t needed, std::string& error);
  void releaseStack();
  // At a loop-body entry from guard.skipRepeatsFrom on (registers stored): remembers the state, or
  // finds it again and counts the repeats up to just before a limit.
  void skipRepeats(SketchStepGuard& guard, std::size_t depth);
  // The state a repeat must match: the frames, the values and the machine's counters.
  struct Snapshot {
    int steps = 0;
    int until = 0;  // compared up to this many steps
    std::int64_t instructions = 0;
    std::int64_t charged = 0;
    std::size_t liveBytes = 0;
    std::size_t depth = 0;
    std::uint32_t top = 0;
    std::vector<Frame> frames;
    std::string values;  // every value, encoded
  };
  void encodeState(std::string& out) const;

  std::shared_ptr<SketchMachine> machine_;
  std::vector<SketchValue> stack_;
  std::vector<Frame> frames_;
  std::uint32_t top_ = 0;  // stack index above the last value
  bool ended_ = false;
  SketchRunResult last_;
  std::unique_ptr<Snapshot> snapshot_;  // this resume's, while repeats are looked for
};

// setup or loop of a compiled sketch: start makes a fresh activation.
struct SketchRoutine {
  std::shared_ptr<SketchMachine> machine;
  int function = -1;  // -1 when the sketch defines no such function

  SketchActivation start() const { return SketchActivation(machine, function); }
};

}  // namespace vw
