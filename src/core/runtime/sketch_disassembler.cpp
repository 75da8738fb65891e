// A readable listing of a compiled sketch's bytecode, for debugging and for tests of what the compiler emits.
#include "runtime/sketch_disassembler.h"

#include "model/number_text.h"

namespace vw {
namespace {

// An empty result, as for null or unset values, makes the listing leave the note out.
std::string constantText(const SketchValue& value) {
  switch (value.type()) {
    case SketchValueType::Number: return formatNumber(value.asNumber());
    case SketchValueType::Text: return "\"" + std::string(value.textView()) + "\"";
    case SketchValueType::Object: return value.asObject()->name;
    case SketchValueType::Native: return "native " + std::to_string(value.asIndex());
    case SketchValueType::Boolean: return value.asBoolean() ? "true" : "false";
    default: return "";
  }
}

}  // namespace

std::string disassembleFunction(const SketchMachine& machine, int function) {
  // The index is not checked here, so the caller must pass one that exists in the machine.
  const SketchFunctionCode& fn = machine.functions[static_cast<size_t>(function)];
  std::string out = "function " + fn.name + " (params " + std::to_string(fn.paramCount) + ", slots " +
                    std::to_string(fn.slotCount) + ", stack " + std::to_string(fn.maxStack) + ")\n";
  size_t ip = 0;
  while (ip < fn.code.size()) {
    const auto index = fn.code[ip];
    // The length of an unknown instruction cannot be told, so the listing ends here instead of
    // reading operands as opcodes.
    if (index >= static_cast<std::uint32_t>(OPCODE_COUNT)) {
      out += "  " + std::to_string(ip) + " ???\n";
      break;
    }
    const OpcodeInfo& info = OPCODES[index];
    out += "  " + std::to_string(ip) + " " + info.name;
    std::string notes;
    // Also bounded by the end of the code, so an instruction cut short is listed with the operands
    // it has.
    for (int k = 0; k < info.operandCount && ip + 1 + static_cast<size_t>(k) < fn.code.size(); ++k) {
      const std::uint32_t operand = fn.code[ip + 1 + static_cast<size_t>(k)];
      out += " " + std::to_string(operand);
      std::string note;
      switch (info.operands[k]) {
        case OperandKind::Constant:
          if (operand < machine.constants.size()) note = constantText(machine.constants[operand]);
          break;
        case OperandKind::Global:
          if (operand < machine.globalNames.size()) note = machine.globalNames[operand];
          break;
        case OperandKind::Member:
          if (operand < machine.memberNames.size()) note = machine.memberNames[operand];
          break;
        default: break;
      }
      if (note.empty()) continue;
      // Notes follow all the operands: the first is set off by a semicolon, later ones by commas.
      notes += notes.empty() ? " ; " : ", ";
      notes += note;
    }
    out += notes + "\n";
    // Steps over the opcode and its operands: from word 4 with two operands to word 7.
    ip += 1 + static_cast<size_t>(info.operandCount);
  }
  return out;
}

// Lists functions in index order, so the top level, which the compiler adds last, comes at the
// end.
std::string disassemble(const CompiledSketch& sketch) {
  std::string out;
  for (size_t i = 0; i < sketch.machine->functions.size(); ++i) {
    out += disassembleFunction(*sketch.machine, static_cast<int>(i));
  }
  return out;
}

}  // namespace vw
