// libFuzzer entry point for the whole sketch pipeline: preprocess, tokenize, parse, compile and a few resumes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/sketch_compiler.h"
#include "runtime/sketch_parser.h"
#include "runtime/standin_board_environment.h"

namespace {

// Resumes an activation a few times, as a board would over a few steps.
bool resumeSome(vw::SketchActivation activation, vw::SketchStepGuard& guard, int& budget) {
  while (budget-- > 0) {
    guard.reset();
    const vw::SketchRunResult result = activation.resume(guard);
    if (result.status == vw::SketchRunStatus::Finished) return true;
    if (result.status == vw::SketchRunStatus::Failed) return false;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)vw::parseSketch(text);

  vw::StandInBoardEnvironment environment;
  vw::SketchResult<vw::CompiledSketch> compiled = vw::compileSketch(text, environment);
  if (!compiled) return 0;
  vw::SketchStepGuard guard;
  int budget = 6;
  if (resumeSome(compiled->setup.start(), guard, budget)) {
    while (budget > 0 && resumeSome(compiled->loop.start(), guard, budget)) {
    }
  }
  return 0;
}
