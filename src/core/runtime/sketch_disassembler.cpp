// A readable listing of a compiled sketch's bytecode, for debugging and for tests of what the compiler emits.
#include "runtime/sketch_disassembler.h"

#include "model/number_text.h"

namespace vw {
namespace {

std::string constantText(const SketchValue& value) {
  switch (value.type()) {
    case SketchValueType::number: return formatNumber(value.asNumber());
    case SketchValueType::text: return "\"" + std::string(value.textView()) + "\"";
    case SketchValueType::object: return value.asObject()->name;
    case SketchValueType::native: return "native " + std::to_string(value.asIndex());
    case SketchValueType::boolean: return value.asBoolean() ? "true" : "false";
    default: return "";
  }
}

}  // namespace

std::string disassembleFunction(const SketchMachine& machine, int function) {
  const SketchFunctionCode& fn = machine.functions[static_cast<size_t>(function)];
  std::string out = "function " + fn.name + " (params " + std::to_string(fn.paramCount) + ", slots " +
                    std::to_string(fn.slotCount) + ", stack " + std::to_string(fn.maxStack) + ")\n";
  size_t ip = 0;
  while (ip < fn.code.size()) {
    const auto op = static_cast<OpCode>(fn.code[ip]);
    const int index = static_cast<int>(op);
    if (index < 0 || index >= OPCODE_COUNT) {
      out += "  " + std::to_string(ip) + " ???\n";
      break;
    }
    out += "  " + std::to_string(ip) + " " + OPCODE_NAMES[index];
    const int operands = OPCODE_OPERANDS[index];
    for (int k = 1; k <= operands && ip + static_cast<size_t>(k) < fn.code.size(); ++k) {
      out += " " + std::to_string(fn.code[ip + static_cast<size_t>(k)]);
    }
    std::string note;
    switch (op) {
      case OpCode::CONST:
      case OpCode::ADD_CONST:
      case OpCode::NEW_STUB:
      case OpCode::FAIL: note = constantText(machine.constants[fn.code[ip + 1]]); break;
      case OpCode::CALL: note = constantText(machine.constants[fn.code[ip + 2]]); break;
      case OpCode::GET_GLOBAL:
      case OpCode::SET_GLOBAL:
      case OpCode::DEFINE_GLOBAL:
      case OpCode::INC_GLOBAL: note = machine.globalNames[fn.code[ip + 1]]; break;
      case OpCode::GET_MEMBER:
      case OpCode::SET_MEMBER:
      case OpCode::INC_MEMBER: note = machine.memberNames[fn.code[ip + 1]]; break;
      default: break;
    }
    if (!note.empty()) out += " ; " + note;
    out += "\n";
    ip += 1 + static_cast<size_t>(operands);
  }
  return out;
}

std::string disassemble(const CompiledSketch& sketch) {
  std::string out;
  for (size_t i = 0; i < sketch.machine->functions.size(); ++i) {
    out += disassembleFunction(*sketch.machine, static_cast<int>(i));
  }
  return out;
}

}  // namespace vw
