// The sketch compiler: resolves names, rejects programs that cannot run, emits bytecode and runs the top-level declarations.
#pragma once

#include <memory>
#include <string_view>

#include "model/expected.h"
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
// own). Fails with the "Line N: " message of a syntax error, the message of a
// rejected program, or the runtime error of a top-level initializer. The
// environment must outlive the result. Never throws.
Expected<CompiledSketch> compileSketch(std::string_view text, SketchEnvironment& environment) noexcept;

}  // namespace vw
