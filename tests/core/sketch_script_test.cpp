// Runs every tests/sketches/*.ino script and compares its serial output with the "// expect" lines in it.
//
// Directives, one per comment line:
//   // expect: TEXT                 the next serial line (notices included; "// expect:" an empty one)
//   // expect: [delay MS]           setup or loop suspended with a delay of MS
//   // expect error: MESSAGE        compiling fails with exactly MESSAGE
//   // expect runtime error: MSG    a resume fails with exactly MSG, after the expected lines
//   // expect runtime error line: N the sketch line that runtime error happened on
//   // passes: N                    passes of loop to run after setup (default 1)
//   // resumes: N                   stop after N resumes in all (default 1000)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "model/number_text.h"
#include "runtime/sketch_compiler.h"
#include "runtime/standin_board_environment.h"

namespace vw {
namespace {

std::filesystem::path sketchDir() { return std::filesystem::path(VOLTWICK_SOURCE_DIR) / "tests" / "sketches"; }

std::vector<std::string> scriptNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(sketchDir())) {
    if (entry.path().extension() == ".ino") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct Script {
  std::string text;
  std::vector<std::string> expected;
  std::optional<std::string> compileError;
  std::optional<std::string> runtimeError;
  std::optional<int> runtimeErrorLine;
  int passes = 1;
  int resumes = 1000;
};

Script readScript(const std::string& name) {
  std::ifstream in(sketchDir() / (name + ".ino"), std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  Script script;
  script.text = buffer.str();
  std::istringstream lines(script.text);
  std::string line;
  auto after = [&](std::string_view marker) -> std::optional<std::string> {
    const size_t at = line.find(marker);
    if (at == std::string::npos) return std::nullopt;
    return line.substr(at + marker.size());
  };
  while (std::getline(lines, line)) {
    if (auto v = after("// expect:")) script.expected.push_back(v->empty() ? *v : v->substr(1));
    else if (auto e = after("// expect error: ")) script.compileError = *e;
    else if (auto r = after("// expect runtime error: ")) script.runtimeError = *r;
    else if (auto l = after("// expect runtime error line: ")) script.runtimeErrorLine = std::stoi(*l);
    else if (auto p = after("// passes: ")) script.passes = std::stoi(*p);
    else if (auto n = after("// resumes: ")) script.resumes = std::stoi(*n);
  }
  return script;
}

class SketchScript : public testing::TestWithParam<std::string> {};

TEST_P(SketchScript, PrintsWhatItExpects) {
  const Script script = readScript(GetParam());
  StandInBoardEnvironment env;
  SketchResult<CompiledSketch> compiled = compileSketch(script.text, env);
  if (script.compileError) {
    ASSERT_FALSE(compiled.ok()) << "compiled although an error was expected";
    EXPECT_EQ(compiled.error().message, *script.compileError);
    return;
  }
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;

  SketchStepGuard guard;
  int resumes = 0;
  std::optional<std::string> failure;
  int failureLine = 0;
  // Resumes one activation until it finishes; false when the run must stop.
  auto runToEnd = [&](SketchActivation activation) {
    for (;;) {
      if (resumes++ >= script.resumes) return false;
      guard.reset();
      const SketchRunResult result = activation.resume(guard);
      if (result.status == SketchRunStatus::Finished) return true;
      if (result.status == SketchRunStatus::Failed) {
        failure = result.message;
        failureLine = result.line;
        return false;
      }
      env.serialLog.push_back("[delay " + formatNumber(result.delayMs) + "]");
    }
  };
  if (runToEnd(compiled->setup.start())) {
    for (int pass = 0; pass < script.passes && runToEnd(compiled->loop.start()); ++pass) {
    }
  }
  EXPECT_EQ(env.serialLog, script.expected);
  if (script.runtimeError) {
    EXPECT_EQ(failure.value_or("(no runtime error)"), *script.runtimeError);
    if (script.runtimeErrorLine) EXPECT_EQ(failureLine, *script.runtimeErrorLine);
  } else {
    EXPECT_FALSE(failure) << *failure;
  }
}

// An empty list would instantiate no case and pass without running anything.
TEST(SketchScripts, AreFound) { EXPECT_GE(scriptNames().size(), 30u); }

INSTANTIATE_TEST_SUITE_P(Sketches, SketchScript, testing::ValuesIn(scriptNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace vw
