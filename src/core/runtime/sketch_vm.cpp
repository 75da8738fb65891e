// The sketch virtual machine: resumable activations of setup and loop that run bytecode on a heap-allocated stack.
#include "runtime/sketch_vm.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace vw {
namespace {

// Runs compiled sketch functions until they finish, suspend or fail, with the call state in a
// value stack and a list of frames so that a later resume can continue. resume wraps run, the
// instruction loop, and turns exceptions into a failed result; run passes sketch functions to
// callFunction and other callees to callValue. A frame has its callee just below the base, then
// its locals, then its operands. Slots at or above the top hold nothing counted, so a pop must
// clear or move out a counted value. Once ended, an activation just returns its stored result.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t INITIAL_STACK = 64;

// The types that make + join texts. Unset, null, booleans and holes are added as numbers instead.
bool isTextLike(const SketchValue& v) {
  const SketchValueType t = v.type();
  return t == SketchValueType::Text || t == SketchValueType::Stub || t == SketchValueType::Function ||
         t == SketchValueType::Native || t == SketchValueType::Object;
}

// The units reading a value through costs: a text's bytes (compared, or read as a number).
std::int64_t textWork(const SketchValue& v) { return v.isText() ? textUnits(v.asText()->size) : 0; }

// a = a + b when either is not a number; b is cleared.
bool addSlow(SketchMachine& m, SketchValue& a, SketchValue& b, std::string& error) {
  // For example true + null adds 1 and 0 and gives 1.
  if (!isTextLike(a) && !isTextLike(b)) {
    a.setNumber(sketchToNumber(a) + sketchToNumber(b));
    b.clear();
    return true;
  }
  // These strings back the views left and right when an operand is not a text yet, so they must
  // live until the sum has been made.
  std::string leftText;
  std::string rightText;
  std::string_view left;
  std::string_view right;
  if (a.isText()) {
    left = a.textView();
  } else {
    m.appendText(leftText, a);
    left = leftText;
  }
  if (b.isText()) {
    right = b.textView();
  } else {
    m.appendText(rightText, b);
    right = rightText;
  }
  // Asked before anything is changed, so on refusal a and b still hold their operands.
  if (!m.canMakeText(left.size() + right.size(), error)) return false;
  // The sum is complete before a is overwritten, because left may view a's own characters and the
  // assignment can free them.
  SketchValue sum = makeSketchText(m.heap, left, right);
  a = std::move(sum);
  b.clear();
  return true;
}

// x op y for a comparison opcode (Eq, Ne, Lt, Le, Gt or Ge).
bool holds(OpCode op, double x, double y) {
  // With not-a-number on either side, Ne holds and the other comparisons do not.
  switch (op) {
    case OpCode::Eq: return x == y;
    case OpCode::Ne: return x != y;
    case OpCode::Lt: return x < y;
    case OpCode::Le: return x <= y;
    case OpCode::Gt: return x > y;
    default: return x >= y;
  }
}

// a op b for a comparison opcode, by the language's rules: numbers by value,
// equality loosely, two texts by their characters, anything else as numbers.
bool compare(OpCode op, const SketchValue& a, const SketchValue& b) {
  if (a.isNumber() && b.isNumber()) return holds(op, a.asNumber(), b.asNumber());
  if (op == OpCode::Eq) return sketchLooseEquals(a, b);
  if (op == OpCode::Ne) return !sketchLooseEquals(a, b);
  // compare gives a negative, zero or positive result, which is then held against 0. Two texts go
  // by characters, so "10" < "9" is true; the number 10 against the text "9" goes to the next line
  // and is false.
  if (a.isText() && b.isText()) return holds(op, a.textView().compare(b.textView()), 0);
  return holds(op, sketchToNumber(a), sketchToNumber(b));
}

const char* nullishName(const SketchValue& v) { return v.type() == SketchValueType::Null ? "null" : "undefined"; }

bool isNullish(const SketchValue& v) {
  return v.type() == SketchValueType::Unset || v.type() == SketchValueType::Null;
}

// Replaces v by its member named name.
bool getMember(SketchMachine& m, SketchValue& v, std::uint32_t name, std::string& error) {
  switch (v.type()) {
    case SketchValueType::Object: {
      // A member that is not found reads as unset rather than failing, as do members of numbers,
      // texts and functions in the default case below.
      for (const auto& [key, value] : v.asObject()->members) {
        if (key == static_cast<int>(name)) {
          v = SketchValue(value);
          return true;
        }
      }
      v.clear();
      return true;
    }
    case SketchValueType::Stub:
      return true;  // every member of a stub behaves as the stub itself
    case SketchValueType::Unset:
    case SketchValueType::Null:
      error = "Cannot read '" + m.memberNames[name] + "' of " + nullishName(v) + ".";
      return false;
    default:
      v.clear();
      return true;
  }
}

// Finds the member slot of a predefined object for assignment.
SketchValue* memberSlot(SketchMachine& m, const SketchValue& target, std::uint32_t name, std::string& error) {
  if (target.type() != SketchValueType::Object) {
    if (isNullish(target)) {
      error = "Cannot set '" + m.memberNames[name] + "' of " + nullishName(target) + ".";
    } else {
      error = "Cannot set '" + m.memberNames[name] + "': only members of Serial and display can be assigned.";
    }
    return nullptr;
  }
  SketchObject& object = *target.asObject();
  for (auto& [key, value] : object.members) {
    if (key == static_cast<int>(name)) return &value;
  }
  // Assigning to an unknown member creates it. emplace_back may move the existing members, so a
  // returned slot pointer holds good only until another member is added.
  object.members.emplace_back(static_cast<int>(name), SketchValue());
  return &object.members.back().second;
}

// Adds or takes 1 from member name of object as mode says (the INC_* bits), and
// replaces object by the member's new or old value.
bool incrementMember(SketchMachine& m, SketchValue& object, std::uint32_t name, std::uint32_t mode,
                     std::string& error) {
  // getMember overwrites the value it is given, so it works on a copy; object is still needed to
  // find the slot. A missing member reads as unset and so becomes not-a-number. A stub passes
  // getMember but is refused by memberSlot.
  SketchValue current = object;
  if (!getMember(m, current, name, error)) return false;
  SketchValue* slot = memberSlot(m, object, name, error);
  if (!slot) return false;
  const double old = sketchToNumber(current);
  const double now = (mode & INC_DECREMENT) ? old - 1 : old + 1;
  slot->setNumber(now);
  // The postfix form gives the old value as a number, whatever its type was: a member holding the
  // text "5" becomes 6 and the expression gives 5.
  object.setNumber((mode & INC_POSTFIX) ? old : now);
  return true;
}

// Calls a value that is not a script function, with argc arguments above it:
// a native leaves its result in the callee's slot, a stub leaves unset there,
// and anything else is an error naming the callee as written (name).
bool callValue(SketchMachine& m, SketchValue* callee, std::uint32_t argc, const SketchValue& name,
               std::string& error) {
  SketchValue* const arguments = callee + 1;
  switch (callee->type()) {
    case SketchValueType::Native: {
      const int id = callee->asIndex();
      SketchValue result;
      if (id < 0) {
        m.noteHelperDelay();
      } else {
        SketchCall call(m, arguments, static_cast<int>(argc));
        // Charged before the work, so that a call past the budget does nothing.
        if (!m.charge(m.environment->callCost(id, call), error)) return false;
        Expected<SketchValue> returned = m.environment->callFunction(id, call);
        if (!returned) {
          error = returned.error();
          return false;
        }
        result = std::move(returned.value());
      }
      for (std::uint32_t i = argc; i > 0; --i) arguments[i - 1].clear();
      *callee = std::move(result);
      return true;
    }
    case SketchValueType::Stub:
      if (!m.charge(STUB_CALL_UNITS + textUnits(callee->asStub()->label.size()), error)) return false;
      m.noteStubCall(*callee->asStub());
      for (std::uint32_t i = argc; i > 0; --i) arguments[i - 1].clear();
      callee->clear();
      return true;
    default:
      error = "'" + std::string(name.textView()) + "' is not a function.";
      return false;
  }
}

}  // namespace

SketchActivation::SketchActivation(std::shared_ptr<SketchMachine> machine, int function)
    : machine_(std::move(machine)) {
  // Without a machine or a valid function index there is nothing to run: the activation starts out
  // ended and its stack stays empty.
  if (!machine_ || function < 0 || function >= static_cast<int>(machine_->functions.size())) {
    ended_ = true;
    return;
  }
  const SketchFunctionCode& fn = machine_->functions[static_cast<size_t>(function)];
  // With slotCount 3 and maxStack 4 this is 9, so INITIAL_STACK wins and 64 slots are made. Slot 0
  // is the callee's, the base is 1, the locals are slots 1 to 3 and top_ starts at 4.
  const std::size_t needed = 2 + static_cast<std::size_t>(fn.slotCount + fn.maxStack);
  stack_.resize(std::max(needed, INITIAL_STACK));
  machine_->heap.liveBytes += stack_.size() * sizeof(SketchValue);
  // Return writes to the slot below the base, so the outermost function needs a callee slot as
  // well, although no instruction called it.
  stack_[0] = SketchValue::function(function);
  frames_.push_back(Frame{function, 0, 1});
  top_ = 1 + static_cast<std::uint32_t>(fn.slotCount);
}

SketchActivation::~SketchActivation() { releaseStack(); }

// The source loses its machine, so its destructor takes no bytes off the heap count a second time,
// and it is marked ended so that resume does not try to run it.
SketchActivation::SketchActivation(SketchActivation&& other) noexcept
    : machine_(std::move(other.machine_)),
      stack_(std::move(other.stack_)),
      frames_(std::move(other.frames_)),
      top_(other.top_),
      ended_(other.ended_),
      last_(std::move(other.last_)) {
  other.stack_.clear();
  other.ended_ = true;
}

SketchActivation& SketchActivation::operator=(SketchActivation&& other) noexcept {
  if (this != &other) {
    // Has to come before machine_ is replaced: the old values and stack bytes are counted on the
    // old machine's heap, and this activation may hold the last reference to that machine.
    releaseStack();
    machine_ = std::move(other.machine_);
    stack_ = std::move(other.stack_);
    frames_ = std::move(other.frames_);
    top_ = other.top_;
    ended_ = other.ended_;
    last_ = std::move(other.last_);
    other.stack_.clear();
    other.ended_ = true;
  }
  return *this;
}

void SketchActivation::releaseStack() {
  if (!machine_) return;
  // Taken while the stack still has its size. Clearing it may free texts and stubs, which lower
  // the same liveBytes themselves, so the machine must still be there.
  const std::size_t bytes = stack_.size() * sizeof(SketchValue);
  stack_.clear();
  stack_.shrink_to_fit();
  machine_->heap.liveBytes -= bytes;
}

bool SketchActivation::growStack(std::size_t needed, std::string& error) {
  // Doubling keeps the number of moves small in deep recursion: 64 slots become 128, or 200 when
  // that many are needed. A resize may move the values, so pointers into the stack, such as the
  // registers in run, are stale afterwards.
  const std::size_t size = std::max(needed, stack_.size() * 2);
  const std::size_t bytes = (size - stack_.size()) * sizeof(SketchValue);
  if (!machine_->canHold(bytes, error)) return false;
  stack_.resize(size);
  // Added after the resize, so that one that throws leaves the count matching the stack's real
  // size.
  machine_->heap.liveBytes += bytes;
  return true;
}

// Inlined into run (its one caller), as the register helpers there are: GCC
// otherwise keeps the run loop's registers in memory, and the loop runs up to
// half as fast again.
__attribute__((always_inline)) inline bool SketchActivation::callFunction(std::size_t callee, std::uint32_t argc,
                                                                          std::size_t& depth, std::string& error) {
  SketchMachine& m = *machine_;
  const int index = stack_[callee].asIndex();
  const SketchFunctionCode& target = m.functions[static_cast<std::size_t>(index)];
  if (target.isRoutine) {
    for (std::size_t i = top_; i > callee; --i) stack_[i - 1].clear();
    top_ = static_cast<std::uint32_t>(callee + 1);
    return true;
  }
  if (depth >= static_cast<std::size_t>(MAX_CALL_DEPTH)) {
    error = "Too much recursion: more than " + std::to_string(MAX_CALL_DEPTH) + " nested calls.";
    return false;
  }
  const std::size_t needed = callee + 2 + static_cast<std::size_t>(target.slotCount + target.maxStack) + argc;
  if (needed > stack_.size() && !growStack(needed, error)) return false;
  SketchValue* sp = stack_.data() + top_;
  std::uint32_t count = argc;
  for (; count > static_cast<std::uint32_t>(target.paramCount); --count) (--sp)->clear();
  for (; count < static_cast<std::uint32_t>(target.paramCount); ++count) (sp++)->clear();
  if (depth == frames_.size()) frames_.resize(2 * depth);
  const auto base = static_cast<std::uint32_t>(callee + 1);
  frames_[depth++] = Frame{index, 0, base};
  top_ = base + static_cast<std::uint32_t>(target.slotCount);
  return true;
}

SketchRunResult SketchActivation::resume(SketchStepGuard& guard) noexcept {
  if (ended_) return last_;
  machine_->guard = &guard;
  try {
    SketchRunResult result = run(guard);
    machine_->guard = nullptr;
    return result;
  } catch (const std::bad_alloc&) {
    last_ = SketchRunResult{SketchRunStatus::Failed, 0, "Out of memory.", 0};
  } catch (const std::exception& e) {
    last_ = SketchRunResult{SketchRunStatus::Failed, 0, std::string("Internal error: ") + e.what(), 0};
  } catch (...) {
    last_ = SketchRunResult{SketchRunStatus::Failed, 0, "Internal error.", 0};
  }
  machine_->guard = nullptr;
  ended_ = true;
  return last_;
}

namespace {

// Repeats are looked for over this many steps after the first snapshot, and again from the second.
constexpr int REPEAT_WINDOW = 4096;
constexpr int REPEAT_SECOND_SNAPSHOT = 65536;

// Appends the object's raw bytes. They are compared with bytes written earlier in the same run, so
// addresses and byte order may go in as they are.
template <class T>
void appendBytes(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Writes the type, then the payload if the type has one. Lengths precede characters so that
// neighbouring texts cannot blur: "ab" and "c" encode differently from "a" and "bc". Numbers go by
// their bits, so a not-a-number can match itself and 0 differs from -0, unlike with ==.
void encodeValue(std::string& out, const SketchValue& v) {
  out += static_cast<char>(v.type());
  switch (v.type()) {
    case SketchValueType::Number: appendBytes(out, v.asNumber()); break;
    case SketchValueType::Boolean: out += v.asBoolean() ? '1' : '0'; break;
    case SketchValueType::Function:
    case SketchValueType::Native: appendBytes(out, v.asIndex()); break;
    case SketchValueType::Object: appendBytes(out, v.asObject()); break;
    case SketchValueType::Text:
      appendBytes(out, v.asText()->size);
      out.append(v.textView());
      break;
    case SketchValueType::Stub:
      appendBytes(out, v.asStub()->label.size());
      out.append(v.asStub()->label);
      break;
    default: break;
  }
}

}  // namespace

void SketchActivation::encodeState(std::string& out) const {
  const SketchMachine& m = *machine_;
  out.clear();
  // The stack first and the globals from the last: a loop's counters differ soonest there.
  for (std::uint32_t i = 0; i < top_; ++i) encodeValue(out, stack_[i]);
  for (std::size_t i = m.globals.size(); i-- > 0;) encodeValue(out, m.globals[i]);
  for (const auto& object : m.objects) {
    for (const auto& [name, value] : object->members) {
      appendBytes(out, name);
      encodeValue(out, value);
    }
  }
  // A round that changes either of these is not taken for a repeat, even when the stack, globals
  // and members match.
  appendBytes(out, m.stubbedNames.size());
  out += m.helperDelayNoticeWritten ? '1' : '0';
}

void SketchActivation::skipRepeats(SketchStepGuard& guard, std::size_t depth) {
  SketchMachine& m = *machine_;
  const auto sameFrames = [&] {
    if (snapshot_->depth != depth || snapshot_->top != top_) return false;
    for (std::size_t i = 0; i < depth; ++i) {
      const Frame& a = snapshot_->frames[i];
      const Frame& b = frames_[i];
      if (a.function != b.function || a.ip != b.ip || a.base != b.base) return false;
    }
    return true;
  };
  if (!snapshot_ || guard.steps > snapshot_->until) {
    if (snapshot_ && snapshot_->steps >= REPEAT_SECOND_SNAPSHOT) {
      // Looked twice: no exact repeat short enough to find.
      guard.skipRepeatsFrom = std::numeric_limits<int>::max();
      snapshot_.reset();
      return;
    }
    if (snapshot_ && guard.steps < REPEAT_SECOND_SNAPSHOT) {
      guard.skipRepeatsFrom = REPEAT_SECOND_SNAPSHOT;
      return;
    }
    if (!snapshot_) snapshot_ = std::make_unique<Snapshot>();
    Snapshot& s = *snapshot_;
    s.steps = guard.steps;
    s.until = guard.steps + REPEAT_WINDOW;
    s.instructions = guard.instructions;
    s.charged = guard.charged;
    s.liveBytes = m.heap.liveBytes;
    s.depth = depth;
    s.top = top_;
    s.frames.assign(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(depth));
    encodeState(s.values);
    m.environment->rememberState();
    return;
  }
  if (!sameFrames() || m.heap.liveBytes != snapshot_->liveBytes) return;
  std::string values;
  values.reserve(snapshot_->values.size());
  encodeState(values);
  if (values != snapshot_->values || !m.environment->sameAsRemembered()) return;
  // The same state again: every further round does the same and ends here again. Count whole rounds
  // while one more still fits in the budget, then let the rest run, so the outcome (the limit hit, at
  // its instruction and line) is the one the full run gives.
  const int stepsPerRound = guard.steps - snapshot_->steps;
  const std::int64_t instructionsPerRound = guard.instructions - snapshot_->instructions;
  const std::int64_t chargedPerRound = guard.charged - snapshot_->charged;
  // No round spends more than this, whatever the entries' allowance has left.
  const std::int64_t spentPerRound = chargedPerRound + std::max(std::int64_t{stepsPerRound} * STEP_UNITS, instructionsPerRound);
  const std::int64_t rounds = spentPerRound > 0 ? (guard.budget() - guard.spent()) / spentPerRound - 1 : 0;
  if (rounds > 0) {
    guard.steps += static_cast<int>(rounds * stepsPerRound);
    guard.instructions += rounds * instructionsPerRound;
    guard.charged += rounds * chargedPerRound;
  }
  guard.skipRepeatsFrom = std::numeric_limits<int>::max();
  snapshot_.reset();
}

SketchRunResult SketchActivation::run(SketchStepGuard& guard) {
  SketchMachine& m = *machine_;
  snapshot_.reset();
  std::string error;
  // Instructions run, counted in a register and stored in the guard wherever it is read; the guard
  // goes on from what earlier resumes of the same budget spent.
  std::int64_t executed = guard.instructions;
  const std::int64_t budget = guard.budget();
  const auto overBudget = [&]() __attribute__((always_inline)) {
    return guard.charged + std::max(std::int64_t{guard.steps} * STEP_UNITS, executed) > budget;
  };

  // The frames in use are frames_[0, depth); the vector only grows while this
  // runs, and takes its size back when the run suspends.
  std::size_t depth = frames_.size();
  // The registers: the running frame, its code and instruction pointer, and
  // the stack with the frame's base and the top. They live in locals while
  // this runs, and are stored back (top_ and the frame's ip) only where a call,
  // a suspension or the end needs them.
  Frame* frame = nullptr;
  const SketchFunctionCode* fn = nullptr;
  const std::uint32_t* code = nullptr;
  const std::uint32_t* ip = nullptr;
  SketchValue* stack = stack_.data();
  SketchValue* base = nullptr;
  SketchValue* sp = stack + top_;
  const SketchValue* constants = m.constants.data();
  // Points the registers at the stack as it stands and at the frame on top,
  // where its saved ip resumes: on entry, and after a call or a return.
  const auto loadRegisters = [&]() __attribute__((always_inline)) {
    stack = stack_.data();
    sp = stack + top_;
    frame = &frames_[depth - 1];
    fn = &m.functions[static_cast<std::size_t>(frame->function)];
    code = fn->code.data();
    ip = code + frame->ip;
    base = stack + frame->base;
  };
  // Stores the registers that outlive this run or a call: the top and the frame's ip.
  const auto storeRegisters = [&]() __attribute__((always_inline)) {
    top_ = static_cast<std::uint32_t>(sp - stack);
    frame->ip = static_cast<std::uint32_t>(ip - code);
  };
  loadRegisters();

  // Each instruction ends by jumping straight to the next one's code where the
  // compiler can take label addresses (one indirect branch per instruction,
  // which predicts far better than the shared one of a switch), unless the
  // build asks for the switch. The first instruction of a run goes through the
  // switch either way. No variable with a destructor may be alive at a NEXT():
  // a computed goto cannot run destructors, and clang refuses such a jump.
#if defined(__GNUC__) && !defined(VOLTWICK_VM_SWITCH_DISPATCH)
#define VOLTWICK_VM_THREADED_DISPATCH
#endif
#if defined(VOLTWICK_VM_THREADED_DISPATCH)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
  static const void* const DISPATCH[] = {
#define OP(name, a, b, c, pops, pushes, doc) &&op_##name,
#include "runtime/opcodes.def"
#undef OP
  };
#define TARGET(NAME) \
  op_##NAME:         \
  case OpCode::NAME
#define NEXT()           \
  do {                   \
    ++executed;          \
    goto* DISPATCH[*ip++]; \
  } while (0)
#else
#define TARGET(NAME) case OpCode::NAME
#define NEXT() break
#endif

#define NUMERIC_BINARY(NAME, EXPR)   \
  TARGET(NAME) : {                   \
    SketchValue& a = sp[-2];         \
    SketchValue& b = sp[-1];         \
    double x;                        \
    double y;                        \
    if (a.isNumber() && b.isNumber()) { \
      x = a.asNumber();              \
      y = b.asNumber();              \
    } else {                         \
      guard.charged += textWork(a) + textWork(b); \
      x = sketchToNumber(a);         \
      y = sketchToNumber(b);         \
      b.clear();                     \
    }                                \
    a.setNumber(EXPR);               \
    --sp;                            \
    NEXT();                          \
  }

#define COMPARISON(NAME, OPERATOR)                        \
  TARGET(NAME) : {                                        \
    SketchValue& a = sp[-2];                              \
    SketchValue& b = sp[-1];                              \
    if (a.isNumber() && b.isNumber()) {                   \
      a.setBoolean(a.asNumber() OPERATOR b.asNumber());   \
    } else {                                              \
      guard.charged += textWork(a) + textWork(b); \
      a.setBoolean(compare(OpCode::NAME, a, b));          \
      b.clear();                                          \
    }                                                     \
    --sp;                                                 \
    NEXT();                                               \
  }

#define COMPARE_JUMP(NAME, COMPARISON, OPERATOR)    \
  TARGET(NAME) : {                                  \
    SketchValue& a = sp[-2];                        \
    SketchValue& b = sp[-1];                        \
    bool holds;                                     \
    if (a.isNumber() && b.isNumber()) {             \
      holds = a.asNumber() OPERATOR b.asNumber();   \
    } else {                                        \
      guard.charged += textWork(a) + textWork(b); \
      holds = compare(OpCode::COMPARISON, a, b);    \
      a.clear();                                    \
      b.clear();                                    \
    }                                               \
    sp -= 2;                                        \
    ip = holds ? ip + 1 : code + *ip;               \
    NEXT();                                         \
  }

// [x] against a number constant: operands constant, target.
#define COMPARE_CONST_JUMP(NAME, COMPARISON, OPERATOR)    \
  TARGET(NAME) : {                                        \
    SketchValue& a = sp[-1];                              \
    const SketchValue& k = constants[ip[0]];              \
    bool holds;                                           \
    if (a.isNumber()) {                                   \
      holds = a.asNumber() OPERATOR k.asNumber();         \
    } else {                                              \
      guard.charged += textWork(a); \
      holds = compare(OpCode::COMPARISON, a, k);          \
      a.clear();                                          \
    }                                                     \
    --sp;                                                 \
    ip = holds ? ip + 2 : code + ip[1];                   \
    NEXT();                                               \
  }

#define NUMERIC_CONST(NAME, EXPR)                                     \
  TARGET(NAME) : {                                                    \
    SketchValue& a = sp[-1];                                          \
    const double y = constants[*ip++].asNumber();                     \
    const double x = a.isNumber() ? a.asNumber() : (guard.charged += textWork(a), sketchToNumber(a)); \
    a.setNumber(EXPR);                                                \
    NEXT();                                                           \
  }

// Pushes local a op number constant b; the slot above the top holds nothing counted.
#define LOCAL_CONST(NAME, EXPR)                                       \
  TARGET(NAME) : {                                                    \
    const SketchValue& v = base[ip[0]];                               \
    const double y = constants[ip[1]].asNumber();                     \
    const double x = v.isNumber() ? v.asNumber() : (guard.charged += textWork(v), sketchToNumber(v)); \
    (sp++)->setNumber(EXPR);                                          \
    ip += 2;                                                          \
    NEXT();                                                           \
  }

// [x] -> [x op local a] for a numeric operator.
#define NUMERIC_LOCAL(NAME, EXPR)                                     \
  TARGET(NAME) : {                                                    \
    SketchValue& a = sp[-1];                                          \
    const SketchValue& b = base[*ip++];                               \
    const double x = a.isNumber() ? a.asNumber() : (guard.charged += textWork(a), sketchToNumber(a)); \
    const double y = b.isNumber() ? b.asNumber() : (guard.charged += textWork(b), sketchToNumber(b)); \
    a.setNumber(EXPR);                                                \
    NEXT();                                                           \
  }

  for (;;) {
    ++executed;
    switch (static_cast<OpCode>(*ip++)) {
      TARGET(Const) : *sp++ = constants[*ip++];
      NEXT();
      TARGET(PushUnset) : (sp++)->clear();
      NEXT();
      TARGET(PushNull) : *sp++ = SketchValue::null();
      NEXT();
      TARGET(PushTrue) : (sp++)->setBoolean(true);
      NEXT();
      TARGET(PushFalse) : (sp++)->setBoolean(false);
      NEXT();
      TARGET(Pop) : (--sp)->clear();
      NEXT();
      TARGET(Dup) : *sp = sp[-1];
      ++sp;
      NEXT();

      TARGET(GetLocal) : *sp++ = base[*ip++];
      NEXT();
      TARGET(SetLocal) : base[*ip++] = sp[-1];
      NEXT();
      TARGET(StoreLocal) : base[*ip++] = std::move(*--sp);
      NEXT();
      TARGET(GetGlobal) : {
        const std::uint32_t index = *ip++;
        const SketchValue& g = m.globals[index];
        if (g.type() == SketchValueType::Hole) {
          error = "'" + m.globalNames[index] + "' is used before its declaration.";
          goto failed;
        }
        *sp++ = g;
        NEXT();
      }
      TARGET(SetGlobal) : {
        const std::uint32_t index = *ip++;
        SketchValue& g = m.globals[index];
        if (g.type() == SketchValueType::Hole) {
          error = "'" + m.globalNames[index] + "' is used before its declaration.";
          goto failed;
        }
        g = sp[-1];
        NEXT();
      }
      TARGET(DefineGlobal) : m.globals[*ip++] = std::move(*--sp);
      NEXT();
      TARGET(IncLocal) : TARGET(IncGlobal) : {
        const bool local = static_cast<OpCode>(ip[-1]) == OpCode::IncLocal;
        const std::uint32_t index = *ip++;
        const std::uint32_t mode = *ip++;
        SketchValue& v = local ? base[index] : m.globals[index];
        if (!local && v.type() == SketchValueType::Hole) {
          error = "'" + m.globalNames[index] + "' is used before its declaration.";
          goto failed;
        }
        const double old = v.isNumber() ? v.asNumber() : (guard.charged += textWork(v), sketchToNumber(v));
        const double now = (mode & INC_DECREMENT) ? old - 1 : old + 1;
        v.setNumber(now);
        if (!(mode & INC_DISCARD)) (sp++)->setNumber((mode & INC_POSTFIX) ? old : now);
        NEXT();
      }

      TARGET(GetMember) : if (!getMember(m, sp[-1], *ip++, error)) goto failed;
      NEXT();
      TARGET(SetMember) : {
        SketchValue* slot = memberSlot(m, sp[-2], *ip++, error);
        if (!slot) goto failed;
        *slot = sp[-1];
        sp[-2] = std::move(sp[-1]);
        --sp;
        NEXT();
      }
      TARGET(IncMember) : ip += 2;
      if (!incrementMember(m, sp[-1], ip[-2], ip[-1], error)) goto failed;
      NEXT();

      TARGET(Add) : {
        SketchValue& a = sp[-2];
        SketchValue& b = sp[-1];
        if (a.isNumber() && b.isNumber()) {
          a.setNumber(a.asNumber() + b.asNumber());
        } else if (!addSlow(m, a, b, error)) {
          goto failed;
        }
        --sp;
        NEXT();
      }
      TARGET(AddConst) : {
        SketchValue& a = sp[-1];
        const SketchValue& k = constants[*ip++];
        if (a.isNumber()) {
          a.setNumber(a.asNumber() + k.asNumber());
        } else {
          SketchValue addend = k;
          if (!addSlow(m, a, addend, error)) goto failed;
        }
        NEXT();
      }
      TARGET(LocalAddConst) : {
        const SketchValue& v = base[ip[0]];
        const SketchValue& k = constants[ip[1]];
        ip += 2;
        if (v.isNumber()) {
          (sp++)->setNumber(v.asNumber() + k.asNumber());
        } else {
          *sp++ = v;
          SketchValue addend = k;
          if (!addSlow(m, sp[-1], addend, error)) goto failed;
        }
        NEXT();
      }
      TARGET(AddLocal) : {
        SketchValue& a = sp[-1];
        const SketchValue& b = base[*ip++];
        if (a.isNumber() && b.isNumber()) {
          a.setNumber(a.asNumber() + b.asNumber());
        } else {
          SketchValue addend = b;
          if (!addSlow(m, a, addend, error)) goto failed;
        }
        NEXT();
      }
      NUMERIC_CONST(SubConst, x - y)
      NUMERIC_CONST(MulConst, x * y)
      NUMERIC_CONST(DivConst, x / y)
      NUMERIC_CONST(ModConst, sketchRemainder(x, y))
      LOCAL_CONST(LocalSubConst, x - y)
      LOCAL_CONST(LocalMulConst, x * y)
      LOCAL_CONST(LocalDivConst, x / y)
      LOCAL_CONST(LocalModConst, sketchRemainder(x, y))
      NUMERIC_LOCAL(SubLocal, x - y)
      NUMERIC_LOCAL(MulLocal, x * y)
      NUMERIC_BINARY(Sub, x - y)
      NUMERIC_BINARY(Mul, x * y)
      NUMERIC_BINARY(Div, x / y)
      NUMERIC_BINARY(Mod, sketchRemainder(x, y))
      NUMERIC_BINARY(BitAnd, static_cast<double>(sketchToInt32(x) & sketchToInt32(y)))
      NUMERIC_BINARY(BitOr, static_cast<double>(sketchToInt32(x) | sketchToInt32(y)))
      NUMERIC_BINARY(BitXor, static_cast<double>(sketchToInt32(x) ^ sketchToInt32(y)))
      NUMERIC_BINARY(Shl, static_cast<double>(static_cast<std::int32_t>(
                              static_cast<std::uint32_t>(sketchToInt32(x)) << (sketchToInt32(y) & 31))))
      NUMERIC_BINARY(Shr, static_cast<double>(sketchToInt32(x) >> (sketchToInt32(y) & 31)))
      COMPARISON(Lt, <)
      COMPARISON(Le, <=)
      COMPARISON(Gt, >)
      COMPARISON(Ge, >=)
      COMPARISON(Eq, ==)
      COMPARISON(Ne, !=)
      TARGET(Not) : sp[-1].setBoolean(!sketchTruthy(sp[-1]));
      NEXT();
      TARGET(Negate) : guard.charged += textWork(sp[-1]);
      sp[-1].setNumber(-sketchToNumber(sp[-1]));
      NEXT();
      TARGET(ToNumber) : guard.charged += textWork(sp[-1]);
      sp[-1].setNumber(sketchToNumber(sp[-1]));
      NEXT();

      TARGET(LocalLtJump) : {
        const SketchValue& v = base[ip[0]];
        const SketchValue& k = constants[ip[1]];
        const bool less = v.isNumber() ? v.asNumber() < k.asNumber() : (guard.charged += textWork(v), compare(OpCode::Lt, v, k));
        ip = less ? ip + 3 : code + ip[2];
        NEXT();
      }
      COMPARE_JUMP(JumpUnlessLt, Lt, <)
      COMPARE_JUMP(JumpUnlessLe, Le, <=)
      COMPARE_JUMP(JumpUnlessGt, Gt, >)
      COMPARE_JUMP(JumpUnlessGe, Ge, >=)
      COMPARE_JUMP(JumpUnlessEq, Eq, ==)
      COMPARE_JUMP(JumpUnlessNe, Ne, !=)
      COMPARE_CONST_JUMP(JumpUnlessLtConst, Lt, <)
      COMPARE_CONST_JUMP(JumpUnlessLeConst, Le, <=)
      COMPARE_CONST_JUMP(JumpUnlessGtConst, Gt, >)
      COMPARE_CONST_JUMP(JumpUnlessGeConst, Ge, >=)
      COMPARE_CONST_JUMP(JumpUnlessEqConst, Eq, ==)
      COMPARE_CONST_JUMP(JumpUnlessNeConst, Ne, !=)
      TARGET(Jump) : ip = code + *ip;
      NEXT();
      TARGET(JumpIfFalse) : {
        SketchValue& c = *--sp;
        const bool truthy = c.type() == SketchValueType::Boolean ? c.asBoolean() : sketchTruthy(c);
        c.clear();
        ip = truthy ? ip + 1 : code + *ip;
        NEXT();
      }
      TARGET(And) : if (!sketchTruthy(sp[-1])) {
        ip = code + *ip;
      } else {
        (--sp)->clear();
        ++ip;
      }
      NEXT();
      TARGET(Or) : if (sketchTruthy(sp[-1])) {
        ip = code + *ip;
      } else {
        (--sp)->clear();
        ++ip;
      }
      NEXT();
      TARGET(Step) : ++guard.steps;
      if (overBudget()) {
        error = std::string(STEP_LIMIT_MESSAGE);
        goto failed;
      }
      if (guard.steps >= guard.skipRepeatsFrom) [[unlikely]] {
        storeRegisters();
        guard.instructions = executed;
        skipRepeats(guard, depth);
        executed = guard.instructions;
      }
      NEXT();

      TARGET(Call) : {
        const std::uint32_t argc = *ip++;
        const std::uint32_t describe = *ip++;
        SketchValue* callee = sp - argc - 1;
        if (callee->type() == SketchValueType::Function) {
          // A call checks the budget as a loop-body entry does: recursion spends it too.
          if (overBudget()) {
            error = std::string(STEP_LIMIT_MESSAGE);
            goto failed;
          }
          storeRegisters();
          if (!callFunction(static_cast<std::size_t>(callee - stack), argc, depth, error)) goto failed;
          loadRegisters();
        } else {
          guard.instructions = executed;
          if (!callValue(m, callee, argc, constants[describe], error)) goto failed;
          sp = callee + 1;
        }
        NEXT();
      }
      TARGET(Suspend) : {
        const std::uint32_t argc = *ip++;
        const std::uint32_t divisor = *ip++;
        SketchValue* args = sp - argc;
        double ms = argc > 0 ? sketchToNumber(args[0]) : NOT_A_NUMBER;
        if (divisor != 1) ms /= divisor;
        while (sp > args) (--sp)->clear();
        (sp++)->clear();
        storeRegisters();
        frames_.resize(depth);
        guard.instructions = executed;
        return SketchRunResult{SketchRunStatus::Suspended, ms, {}, 0};
      }
      TARGET(Return) : TARGET(ReturnUnset) : {
        // The result takes the callee's slot; the frame's values above it go.
        SketchValue* calleeSlot = base - 1;
        if (static_cast<OpCode>(ip[-1]) == OpCode::Return) {
          *calleeSlot = std::move(*--sp);
        } else {
          calleeSlot->clear();
        }
        for (SketchValue* p = base; p < sp; ++p) {
          if (p->isCounted()) p->clear();
        }
        if (--depth == 0) {
          frames_.clear();
          calleeSlot->clear();
          top_ = 0;
          ended_ = true;
          guard.instructions = executed;
          last_ = SketchRunResult{SketchRunStatus::Finished, 0, {}, 0};
          return last_;
        }
        top_ = static_cast<std::uint32_t>(calleeSlot + 1 - stack);
        loadRegisters();
        NEXT();
      }
      TARGET(NewStub) : {
        const SketchValue& label = constants[*ip++];
        if (!m.charge(STUB_MADE_UNITS + textWork(label), error)) goto failed;
        if (!m.canHold(sizeof(SketchStub) + label.asText()->size, error)) goto failed;
        *sp++ = makeSketchStub(m.heap, std::string(label.textView()));
        NEXT();
      }
      TARGET(Fail) : error = std::string(constants[*ip++].textView());
      goto failed;
      default:
        // Only a fault of the compiler gets here.
        error = "Internal error: unknown instruction " + std::to_string(ip[-1]) + ".";
        goto failed;
    }
  }
#undef NUMERIC_BINARY
#undef COMPARISON
#undef COMPARE_JUMP
#undef COMPARE_CONST_JUMP
#undef NUMERIC_CONST
#undef LOCAL_CONST
#undef NUMERIC_LOCAL
#undef TARGET
#undef NEXT
#if defined(VOLTWICK_VM_THREADED_DISPATCH)
#pragma GCC diagnostic pop
#undef VOLTWICK_VM_THREADED_DISPATCH
#endif

failed:
  guard.instructions = executed;
  ended_ = true;
  // ip is past the failing instruction's opcode, and within the instruction.
  last_ = SketchRunResult{SketchRunStatus::Failed, 0, std::move(error),
                          fn->lineAt(static_cast<std::uint32_t>(ip - code - 1))};
  return last_;
}

}  // namespace vw
