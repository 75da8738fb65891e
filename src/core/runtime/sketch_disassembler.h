// A readable listing of a compiled sketch's bytecode, for debugging and for tests of what the compiler emits.
#pragma once

#include <string>

#include "runtime/sketch_compiler.h"

namespace vw {

// Every function of the sketch, one instruction a line:
//   function loop (params 0, slots 1, stack 4)
//     0 CONST 2 ; 1000
//     2 SUSPEND 1 1
std::string disassemble(const CompiledSketch& sketch);

// One function by its index in the machine.
std::string disassembleFunction(const SketchMachine& machine, int function);

}  // namespace vw
