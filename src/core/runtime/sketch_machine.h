// The state a compiled sketch's routines share: bytecode, constants, globals, predefined objects, notices and limits.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Loop-body entries one resume may make.
inline constexpr int MAX_STEPS = 200000;
// Bounds that stop a runaway sketch with a runtime error (only that sketch).
inline constexpr std::size_t MAX_TEXT_LENGTH = std::size_t{1} << 20;               // characters in one text
inline constexpr int MAX_CALL_DEPTH = 1000;                                        // nested sketch-function calls
inline constexpr std::size_t MAX_SKETCH_MEMORY = std::size_t{64} << 20;            // texts, stubs and stacks held
inline constexpr long MAX_CALLS_PER_RESUME = 10'000'000;                           // sketch-function calls
inline constexpr std::size_t MAX_TEXT_BYTES_PER_RESUME = std::size_t{256} << 20;   // text built in one resume

inline constexpr std::string_view STEP_LIMIT_MESSAGE =
    "Step limit exceeded inside a loop with no delay() — check for an infinite loop.";
inline constexpr std::string_view HELPER_DELAY_NOTICE =
    "[sim] delay() inside a helper function does not pause — only setup()/loop() bodies do.";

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

  // Spent in the current resume.
  long callsThisResume = 0;
  std::size_t textBytesThisResume = 0;

  int memberIndex(std::string_view name);
  // Writes the notice for a stub's label the first time.
  void noteStubCall(const SketchStub& stub);
  void noteHelperDelay();
  // The text form of a value (a stub counts as called).
  void appendText(std::string& out, const SketchValue& value);
  std::string textOf(const SketchValue& value);
  // Checks that a new text of size characters fits the bounds; else gives the error.
  bool canMakeText(std::size_t size, std::string& error);
  // Checks that more bytes may be held; else gives the error.
  bool canHold(std::size_t bytes, std::string& error) const;
};

}  // namespace vw
