// The state a compiled sketch's routines share: bytecode, constants, globals, predefined objects, notices and limits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/sketch_environment.h"
#include "runtime/sketch_value.h"

namespace vw {

enum class OpCode : std::uint32_t {
#define OP(name, a, b, c, pops, pushes, doc) name,
#include "runtime/opcodes.def"
#undef OP
};

// What an operand word of an instruction holds (see opcodes.def).
enum class OperandKind : std::uint8_t { None, Constant, Local, Global, Member, Target, Count, Mode, Divisor };

struct OpcodeInfo {
  const char* name;
  OperandKind operands[3];
  int operandCount;
  int pops;    // besides a Count operand's values
  int pushes;  // one fewer with a Mode operand holding INC_DISCARD
};

inline constexpr OpcodeInfo OPCODES[] = {
#define OP(name, a, b, c, pops, pushes, doc)                                                          \
  {#name,                                                                                            \
   {OperandKind::a, OperandKind::b, OperandKind::c},                                                 \
   (OperandKind::a != OperandKind::None) + (OperandKind::b != OperandKind::None) +                   \
       (OperandKind::c != OperandKind::None),                                                        \
   pops,                                                                                             \
   pushes},
#include "runtime/opcodes.def"
#undef OP
};

inline constexpr int OPCODE_COUNT = sizeof(OPCODES) / sizeof(OPCODES[0]);

inline constexpr const OpcodeInfo& opcodeInfo(OpCode op) { return OPCODES[static_cast<std::size_t>(op)]; }

// Bits of the Mode operand of IncLocal, IncGlobal and IncMember.
inline constexpr std::uint32_t INC_DECREMENT = 1;
inline constexpr std::uint32_t INC_POSTFIX = 2;
inline constexpr std::uint32_t INC_DISCARD = 4;  // IncLocal only: push nothing

// The change in stack depth an instruction makes on the path to the next one.
inline constexpr int stackEffect(OpCode op, const std::uint32_t* operands) {
  const OpcodeInfo& info = opcodeInfo(op);
  int effect = info.pushes - info.pops;
  for (int k = 0; k < info.operandCount; ++k) {
    if (info.operands[k] == OperandKind::Count) effect -= static_cast<int>(operands[k]);
    if (info.operands[k] == OperandKind::Mode && (operands[k] & INC_DISCARD)) effect -= 1;
  }
  return effect;
}

// Ids of the language's own delay functions (environment ids are >= 0).
inline constexpr int BUILTIN_DELAY = -1;
inline constexpr int BUILTIN_DELAY_MICROSECONDS = -2;

// Loop-body entries one resume may make where its loops do nothing costly.
inline constexpr int MAX_STEPS = 200000;
// The step guard's currency: one resume may spend MAX_STEPS * STEP_UNITS guard units. A loop-body
// entry costs STEP_UNITS and pays for as many instructions of the sketch's code; code beyond that
// costs one unit per instruction, and costly work (a board call that draws, copies or prints, a
// text made or read through) the units listed for it, so that the units a resume spends follow the
// time it takes, on every machine alike. A unit is worth about one instruction (2 ns here).
inline constexpr std::int64_t STEP_UNITS = 32;
// Units the machine charges for its own costly work.
inline constexpr std::int64_t TEXT_BYTES_PER_UNIT = 16;  // a text made, copied, compared or read as a number
inline constexpr std::int64_t TEXT_MADE_UNITS = 16;      // making a text: its memory and its conversions
inline constexpr std::int64_t STUB_MADE_UNITS = 16;      // making a stub object
inline constexpr std::int64_t STUB_CALL_UNITS = 4;       // calling a stub (its notice looked up by label)
// Bounds that stop a runaway sketch with a runtime error (only that sketch).
inline constexpr std::size_t MAX_TEXT_LENGTH = std::size_t{1} << 20;               // characters in one text
inline constexpr int MAX_CALL_DEPTH = 1000;                                        // nested sketch-function calls
inline constexpr std::size_t MAX_SKETCH_MEMORY = std::size_t{64} << 20;            // texts, stubs and stacks held

// The units a text's bytes are worth.
inline constexpr std::int64_t textUnits(std::size_t bytes) {
  return static_cast<std::int64_t>(bytes) / TEXT_BYTES_PER_UNIT;
}

inline constexpr std::string_view STEP_LIMIT_MESSAGE =
    "Step limit exceeded inside a loop with no delay() — check for an infinite loop.";
inline constexpr std::string_view HELPER_DELAY_NOTICE =
    "[sim] delay() inside a helper function does not pause — only setup()/loop() bodies do.";

// What one resume (or, when a board runs several in one step, one step) may spend, in guard units.
// The board resets it before every resume; the machine charges it as the sketch runs, and the run
// fails with STEP_LIMIT_MESSAGE at the loop-body entry, call or costly operation that spends past
// the budget. The same sketch therefore stops at the same statement on every machine.
struct SketchStepGuard {
  int steps = 0;                  // loop-body entries
  int maxSteps = MAX_STEPS;       // the budget, in loop-body entries of STEP_UNITS each
  std::int64_t instructions = 0;  // instructions run
  std::int64_t charged = 0;       // units of costly work
  // From this many steps on, a loop that comes back to exactly the state it had (every value, the
  // environment's state, the same instruction) is known to repeat until a limit stops it, and its
  // repeats are counted without running them: the outcome is the same, only sooner. INT_MAX: off.
  int skipRepeatsFrom = std::numeric_limits<int>::max();

  std::int64_t budget() const { return std::int64_t{maxSteps} * STEP_UNITS; }
  // Every loop-body entry pays for STEP_UNITS instructions; the costly work comes on top.
  std::int64_t spent() const { return charged + std::max(std::int64_t{steps} * STEP_UNITS, instructions); }
  bool exhausted() const { return spent() > budget(); }
  // What has been spent, in loop-body entries (rounded up).
  std::int64_t spentSteps() const { return (spent() + STEP_UNITS - 1) / STEP_UNITS; }
  void reset() {
    steps = 0;
    instructions = 0;
    charged = 0;
  }
};

// A predefined object: its members can be replaced and added by the sketch.
struct SketchObject {
  std::string name;
  std::vector<std::pair<int, SketchValue>> members;  // member name index, value
};

// Where the code of a source line starts: the line of an instruction is the
// line of the last entry at or before it.
struct SketchLineStart {
  std::uint32_t offset;
  int line;
};

struct SketchFunctionCode {
  std::string name;
  int paramCount = 0;
  int slotCount = 0;       // parameters, then locals
  int maxStack = 0;        // operand values above the slots
  bool isRoutine = false;  // setup or loop: a call from sketch code runs nothing
  std::vector<std::uint32_t> code;
  std::vector<SketchLineStart> lines;  // by offset

  // The source line of the instruction that holds word offset (0: unknown).
  int lineAt(std::uint32_t offset) const;
};

class SketchMachine {
 public:
  explicit SketchMachine(SketchEnvironment& environment) : environment(&environment) {}
  SketchMachine(const SketchMachine&) = delete;
  SketchMachine& operator=(const SketchMachine&) = delete;

  SketchHeap heap;  // declared first: outlives every value below
  SketchEnvironment* environment;
  std::vector<SketchFunctionCode> functions;
  std::vector<SketchValue> constants;
  std::vector<std::string> memberNames;
  std::vector<std::unique_ptr<SketchObject>> objects;
  std::vector<SketchValue> globals;
  std::vector<std::string> globalNames;
  std::unordered_map<int, std::string> nativeNames;

  std::unordered_set<std::string> stubbedNames;  // labels whose notice was written
  bool helperDelayNoticeWritten = false;

  // The guard of the resume that runs (none between resumes): the machine's own costly work is charged to it.
  SketchStepGuard* guard = nullptr;

  int memberIndex(std::string_view name);
  // Writes the notice for a stub's label the first time.
  void noteStubCall(const SketchStub& stub);
  void noteHelperDelay();
  // The text form of a value (a stub counts as called).
  void appendText(std::string& out, const SketchValue& value);
  std::string textOf(const SketchValue& value);
  // Checks that a new text of size characters fits the bounds and the guard's budget (charging it);
  // else gives the error.
  bool canMakeText(std::size_t size, std::string& error);
  // Charges the running resume's guard; false with the step-limit error when that spends its budget.
  bool charge(std::int64_t units, std::string& error);
  // Checks that more bytes may be held; else gives the error.
  bool canHold(std::size_t bytes, std::string& error) const;
};

}  // namespace vw
