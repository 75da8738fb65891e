// Tests of the sketch compiler: programs rejected before they run, and the code emitted for suspension and loops.
#include <gtest/gtest.h>

#include "runtime/sketch_compiler.h"
#include "runtime/sketch_disassembler.h"
#include "runtime/standin_board_environment.h"

namespace vw {
namespace {

std::string compileError(const std::string& text) {
  StandInBoardEnvironment env;
  const Expected<CompiledSketch> compiled = compileSketch(text, env);
  return compiled.ok() ? "(compiled)" : compiled.error();
}

struct RejectionCase {
  const char* name;
  const char* text;
  const char* message;
};

class Rejection : public testing::TestWithParam<RejectionCase> {};

TEST_P(Rejection, FailsToCompile) { EXPECT_EQ(compileError(GetParam().text), GetParam().message); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Rejection,
    testing::Values(
        RejectionCase{"TwoTopLevel", "int a;\nint a = 2;", "Line 2: 'a' is already declared"},
        RejectionCase{"TopLevelObjectAndVariable", "Motor a;\nint a;", "Line 2: 'a' is already declared"},
        RejectionCase{"TopLevelNamedLikeFunction", "void a() {}\nint a;", "Line 2: 'a' is already declared as a function"},
        RejectionCase{"VariableNamedPredefined", "int HIGH = 2;",
                      "Line 1: 'HIGH' is a predefined name and cannot be declared again"},
        RejectionCase{"FunctionNamedPredefined", "\nvoid pinMode(int p, int m) {}",
                      "Line 2: 'pinMode' is a predefined name and cannot be declared again"},
        RejectionCase{"TwoInOneBlock", "void f() {\n  int x;\n  { int x; }\n  String x;\n}",
                      "Line 4: 'x' is already declared in this block"},
        RejectionCase{"ParameterTwice", "void f(int a, int a) {}", "Line 1: parameter 'a' is declared twice"},
        RejectionCase{"ParameterRedeclared", "void f(int a) {\n  int a = 1;\n}",
                      "Line 2: 'a' is already declared as a parameter"},
        RejectionCase{"Break", "void f() { while (1) { break; } }", "Line 1: 'break' is not supported"},
        RejectionCase{"ContinueAsName", "int continue = 1;", "Line 1: 'continue' is not supported"},
        RejectionCase{"AssignToLiteral", "void f() { 5 = x; }", "Line 1: only a variable or a member can be assigned to"},
        RejectionCase{"AssignToOperator", "void f() { a + b = 1; }",
                      "Line 1: only a variable or a member can be assigned to"},
        RejectionCase{"AssignToConditional", "void f() { (a ? b : c) = 1; }",
                      "Line 1: only a variable or a member can be assigned to"},
        RejectionCase{"AssignToCall", "void f() { g() += 1; }", "Line 1: only a variable or a member can be assigned to"},
        RejectionCase{"IncrementLiteral", "void f() { 3++; }", "Line 1: only a variable or a member can be assigned to"},
        RejectionCase{"DecrementOperator", "int x = --(a + 1);", "Line 1: only a variable or a member can be assigned to"},
        RejectionCase{"DeclarationAsIfBranch", "void f() {\n  if (x) int y = 1;\n}",
                      "Line 2: a declaration cannot be the whole branch of an if or else — wrap it in braces"},
        RejectionCase{"ObjectAsElseBranch", "void f() { if (x) { } else Motor m; }",
                      "Line 1: a declaration cannot be the whole branch of an if or else — wrap it in braces"},
        RejectionCase{"EarliestRejectionWins", "void f() { 1 = 2; }\nint HIGH;",
                      "Line 1: only a variable or a member can be assigned to"},
        RejectionCase{"SyntaxErrorBeforeRejection", "int a; int a;\nvoid f() { x = }",
                      "Line 2: unexpected token '}'"},
        RejectionCase{"InitializerRuntimeError", "int b = foo();\nint a = Serial.available();",
                      "'Serial.available' is not a function."}),
    [](const testing::TestParamInfo<RejectionCase>& info) { return info.param.name; });

TEST(Compile, AcceptedEdgeCases) {
  const char* accepted[] = {
      "OledPanel display(128, 64, &bus, -1);\nvoid setup() { OledPanel display; if (x) OledPanel display; }",
      "void f(int HIGH) { int LOW; }",
      "void f() { { int x; } int x; for (int x = 0; x < 1; x++) { int x; } }",
      "void f(int a) { { int a; } }",
      "void f() { while (x) int y; }",
      "int f() { return 1; } int f() { return 2; }",
      "",
  };
  for (const char* text : accepted) EXPECT_EQ(compileError(text), "(compiled)") << text;
}

std::string listing(const std::string& text) {
  StandInBoardEnvironment env;
  const Expected<CompiledSketch> compiled = compileSketch(text, env);
  EXPECT_TRUE(compiled.ok()) << compiled.error();
  return compiled.ok() ? disassemble(compiled.value()) : "";
}

std::string functionListing(const std::string& all, const std::string& name) {
  const size_t start = all.find("function " + name + " ");
  if (start == std::string::npos) return "";
  const size_t end = all.find("function ", start + 1);
  return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(Compile, OnlyDelayInSetupAndLoopBodiesSuspends) {
  const std::string all = listing(
      "void blink() { delay(500); }\n"
      "void setup() { delay(10); delayMicroseconds(20); Serial.delay(1); }\n"
      "void loop() { if (x) { while (y) { delay(1); } } blink(); }\n");
  EXPECT_NE(functionListing(all, "setup").find("SUSPEND 1 1\n"), std::string::npos) << all;
  EXPECT_NE(functionListing(all, "setup").find("SUSPEND 1 1000\n"), std::string::npos) << all;
  EXPECT_NE(functionListing(all, "setup").find("; delay\n"), std::string::npos) << all;
  EXPECT_NE(functionListing(all, "loop").find("SUSPEND"), std::string::npos) << all;
  EXPECT_EQ(functionListing(all, "blink").find("SUSPEND"), std::string::npos) << all;
  EXPECT_NE(functionListing(all, "blink").find("CALL 1"), std::string::npos) << all;
}

TEST(Compile, EveryLoopBodyCountsAStep) {
  const std::string loop = functionListing(
      listing("void loop() { while (a) { } for (;;) { } for (int i = 0; i < 9; i++) { } if (b) { } }"), "loop");
  size_t steps = 0;
  for (size_t at = loop.find("STEP"); at != std::string::npos; at = loop.find("STEP", at + 1)) ++steps;
  EXPECT_EQ(steps, 3u) << loop;
}

TEST(Compile, NamesResolveToTheirKind) {
  const std::string all = listing(
      "int g = 1;\nvoid loop() { int x = g; x = HIGH; unknown(); HIGH = 2; }\n");
  const std::string loop = functionListing(all, "loop");
  EXPECT_NE(loop.find("GET_GLOBAL"), std::string::npos) << loop;
  EXPECT_NE(loop.find("; 1\n"), std::string::npos) << loop;  // HIGH is a constant
  EXPECT_NE(loop.find("; unknown\n"), std::string::npos) << loop;
  EXPECT_NE(loop.find("FAIL"), std::string::npos) << loop;
}

}  // namespace
}  // namespace vw
