// The sketch compiler: rejects programs that cannot run, emits bytecode and runs the top-level declarations.
#pragma once

#include <memory>
#include <string_view>

#include "runtime/sketch_error.h"
#include "runtime/sketch_environment.h"
#include "runtime/sketch_vm.h"

namespace vw {

struct CompiledSketch {
  // Code, globals (predefined names, stubs, top-level variables, functions)
  // and notices, shared by both routines.
  std::shared_ptr<SketchMachine> machine;
  SketchRoutine setup;
  SketchRoutine loop;
};

// Compiles sketch text against a board's environment and evaluates its
// top-level declarations (their loops count against a step guard of their
// own). Fails with the "Line N: " message of a syntax error or of a rejected
// program, or with the runtime error of a top-level initializer (its message
// as the board shows it, its line from the line table). The environment must
// outlive the result. Never throws.
SketchResult<CompiledSketch> compileSketch(std::string_view text, SketchEnvironment& environment) noexcept;

}  // namespace vw
