// Tests of the sketch compiler: programs rejected before they run, and the code emitted for suspension and loops.
#include <gtest/gtest.h>

#include <ostream>

#include "runtime/sketch_compiler.h"
#include "runtime/sketch_disassembler.h"
#include "runtime/standin_board_environment.h"

namespace vw {
namespace {

// Each sketch here is compiled against a fresh StandInBoardEnvironment and judged in one of two
// ways: by the exact message of a rejection, or by the exact disassembly of the code emitted.
// compileError reduces a compile to one string for the rejection table and the accepted list,
// while listing and functionListing give the code tests their text. The expected listings pin
// instruction offsets, slot, global and constant numbers, so nearly any change in code generation
// means going through them again. The last test reads the compiled function directly, to check
// which source line each offset maps to.
std::string compileError(const std::string& text) {
  StandInBoardEnvironment env;
  const SketchResult<CompiledSketch> compiled = compileSketch(text, env);
  return compiled.ok() ? "(compiled)" : compiled.error().message;
}

// One rejected sketch. The name becomes part of the generated test's name, so it must be unique in
// the table and hold only letters, digits and underscores. The message is compared whole,
// including its "Line N:" part where it has one.
struct RejectionCase {
  const char* name;
  const char* text;
  const char* message;
};
// Prints a case as its name, so that listings and failures say which case it is.
inline void PrintTo(const RejectionCase& c, std::ostream* out) { *out << c.name; }

class Rejection : public testing::TestWithParam<RejectionCase> {};

// A sketch that is wrongly accepted shows up here as "(compiled)" in place of the message. The
// comparison is by content, since compileError returns a std::string.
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

// These sit just beside the rejected cases and mark where each rule stops. HIGH and LOW may be a
// parameter and a local, though not a top-level variable. A parameter may be declared again inside
// inner braces, though not directly in the function body. A declaration may be the whole body of a
// while, though not of an if, and two functions may share a name.
TEST(Compile, AcceptedEdgeCases) {
  const char* accepted[] = {
      "OledPanel display(128, 64, &bus, -1);\nvoid setup() { OledPanel display; if (x) OledPanel display; }",
      "void f(int HIGH) { int LOW; }",
      "void f() { { int x; } int x; for (int x = 0; x < 1; x++) { int x; } }",
      "void f(int a) { { int a; } }",
      "void f() { while (x) int y; }",
      "int f() { return 1; } int f() { return 2; }",
      "\xEF\xBB\xBFvoid setup() {}",  // a byte-order mark, as some editors write
      "",
  };
  // The sketch's text is added to a failure, because the loop would otherwise not say which entry
  // was refused.
  for (const char* text : accepted) EXPECT_EQ(compileError(text), "(compiled)") << text;
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so can't be used in a
// function that returns a string. The error is read only when the check fails, as the macro
// evaluates the streamed message only then. On failure the empty string makes the caller's
// comparison fail too, without reading a value that isn't there.
std::string listing(const std::string& text) {
  StandInBoardEnvironment env;
  const SketchResult<CompiledSketch> compiled = compileSketch(text, env);
  EXPECT_TRUE(compiled.ok()) << compiled.error().message;
  return compiled.ok() ? disassemble(compiled.value()) : "";
}

// Cuts one function out of a full listing, from its header up to the next "function " or the end
// of the text. The space after the name keeps "f" from matching a header such as "function foo (",
// and searching from start + 1 skips the header just found. An unknown name gives an empty string.
// This relies on the word "function " standing only in headers, so a sketch whose listed strings
// contain it would be cut short.
std::string functionListing(const std::string& all, const std::string& name) {
  const size_t start = all.find("function " + name + " ");
  if (start == std::string::npos) return "";
  const size_t end = all.find("function ", start + 1);
  return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(Compile, OnlyDelayInSetupAndLoopBodiesSuspends) {
  EXPECT_EQ(listing("void blink() { delay(500); }\n"
                    "void setup() { delay(10); delayMicroseconds(20); Serial.delay(1); }\n"
                    "void loop() { if (x) { while (y) { delay(1); } } blink(); }\n"),
            "function blink (params 0, slots 0, stack 4)\n"
            "  0 Const 0 ; native -1\n"
            "  2 Const 1 ; 500\n"
            "  4 Call 1 2 ; \"delay\"\n"  // a helper's delay is an ordinary call
            "  7 Pop\n"
            "  8 ReturnUnset\n"
            "function setup (params 0, slots 0, stack 4)\n"
            "  0 Const 3 ; 10\n"
            "  2 Suspend 1 1\n"
            "  5 Pop\n"
            "  6 Const 4 ; 20\n"
            "  8 Suspend 1 1000\n"
            "  11 Pop\n"
            "  12 Const 5 ; Serial\n"
            "  14 GetMember 14 ; delay\n"
            "  16 Const 6 ; 1\n"
            "  18 Call 1 7 ; \"Serial.delay\"\n"
            "  21 Pop\n"
            "  22 ReturnUnset\n"
            "function loop (params 0, slots 0, stack 3)\n"
            "  0 GetGlobal 69 ; x\n"
            "  2 JumpIfFalse 17\n"
            "  4 GetGlobal 70 ; y\n"
            "  6 JumpIfFalse 17\n"
            "  8 Step\n"
            "  9 Const 6 ; 1\n"
            "  11 Suspend 1 1\n"
            "  14 Pop\n"
            "  15 Jump 4\n"
            "  17 GetGlobal 66 ; blink\n"
            "  19 Call 0 8 ; \"blink\"\n"
            "  22 Pop\n"
            "  23 ReturnUnset\n"
            "function (top level) (params 0, slots 0, stack 2)\n"
            "  0 ReturnUnset\n");
}

TEST(Compile, EveryLoopBodyCountsAStep) {
  EXPECT_EQ(functionListing(
                listing("void loop() { while (a) { } for (;;) { } for (int i = 0; i < 9; i++) { } if (b) { } }"),
                "loop"),
            "function loop (params 0, slots 1, stack 3)\n"
            "  0 GetGlobal 67 ; a\n"
            "  2 JumpIfFalse 7\n"
            "  4 Step\n"
            "  5 Jump 0\n"
            "  7 Step\n"
            "  8 Jump 7\n"
            "  10 Const 0 ; 0\n"
            "  12 StoreLocal 0\n"
            "  14 LocalLtJump 0 1 24 ; 9\n"
            "  18 Step\n"
            "  19 IncLocal 0 4\n"
            "  22 Jump 14\n"
            "  24 GetGlobal 68 ; b\n"
            "  26 JumpIfFalse 28\n"
            "  28 ReturnUnset\n");
}

TEST(Compile, NamesResolveToTheirKind) {
  EXPECT_EQ(functionListing(listing("int g = 1;\nvoid loop() { int x = g; x = HIGH; unknown(); HIGH = 2; }\n"), "loop"),
            "function loop (params 0, slots 1, stack 3)\n"
            "  0 GetGlobal 67 ; g\n"
            "  2 StoreLocal 0\n"
            "  4 Const 0 ; 1\n"  // HIGH is a constant
            "  6 StoreLocal 0\n"
            "  8 GetGlobal 68 ; unknown\n"
            "  10 Call 0 1 ; \"unknown\"\n"
            "  13 Pop\n"
            "  14 Const 2 ; 2\n"
            "  16 Fail 3 ; \"Cannot assign to 'HIGH': it is a predefined name.\"\n"
            "  18 Pop\n"
            "  19 ReturnUnset\n");
}

// Each constant operand is folded into its operator, so the whole expression needs no separate
// Const. LocalMulConst takes three places (slot and constant), the others two, which gives the
// offsets 0, 3, 5, 7 and 9. ReturnUnset is emitted even after an explicit return.
TEST(Compile, FusedInstructionsListTheirConstants) {
  EXPECT_EQ(functionListing(listing("int f(int x) { return (x * 2 - 3) / 4 % 5 + 6; }"), "f"),
            "function f (params 1, slots 1, stack 3)\n"
            "  0 LocalMulConst 0 0 ; 2\n"
            "  3 SubConst 1 ; 3\n"
            "  5 DivConst 2 ; 4\n"
            "  7 ModConst 3 ; 5\n"
            "  9 AddConst 4 ; 6\n"
            "  11 Return\n"
            "  12 ReturnUnset\n");
}

// A declaration in a loop body stores into a slot fixed at compile time, as an assignment does; locals and
// number constants are operands of the instruction that uses them.
TEST(Compile, LoopBodyDeclarationsAndOperandsTakeOneInstructionEach) {
  // acc, i, r and f take slots 0 to 3, and the slots of r and f are reused in every round. When
  // the first condition fails, control goes to 41 for the else if; when that fails too it goes to
  // 52, the increment, which is also where the Jump after the first branch leads. Constants aren't
  // numbered in source order: 0.75 is number 5 and 2.5 is number 6, though 2.5 is written first.
  EXPECT_EQ(functionListing(listing("void loop() {\n"
                                    "  double acc = 0;\n"
                                    "  for (long i = 0; i < 9; i++) {\n"
                                    "    long r = i % 7;\n"
                                    "    double f = i * 0.5 + r / 4;\n"
                                    "    if (f % 2.5 < 0.75) { acc += f; } else if (r == 3) { acc = acc - r; }\n"
                                    "  }\n"
                                    "}\n"),
                            "loop"),
            "function loop (params 0, slots 4, stack 4)\n"
            "  0 Const 0 ; 0\n"
            "  2 StoreLocal 0\n"
            "  4 Const 0 ; 0\n"
            "  6 StoreLocal 1\n"
            "  8 LocalLtJump 1 1 57 ; 9\n"
            "  12 Step\n"
            "  13 LocalModConst 1 2 ; 7\n"
            "  16 StoreLocal 2\n"
            "  18 LocalMulConst 1 3 ; 0.5\n"
            "  21 LocalDivConst 2 4 ; 4\n"
            "  24 Add\n"
            "  25 StoreLocal 3\n"
            "  27 LocalModConst 3 6 ; 2.5\n"
            "  30 JumpUnlessLtConst 5 41 ; 0.75\n"
            "  33 GetLocal 0\n"
            "  35 AddLocal 3\n"
            "  37 StoreLocal 0\n"
            "  39 Jump 52\n"
            "  41 GetLocal 2\n"
            "  43 JumpUnlessEqConst 7 52 ; 3\n"
            "  46 GetLocal 0\n"
            "  48 SubLocal 2\n"
            "  50 StoreLocal 0\n"
            "  52 IncLocal 1 4\n"
            "  55 Jump 8\n"
            "  57 ReturnUnset\n");
}

TEST(Compile, EveryFunctionHasALineTable) {
  StandInBoardEnvironment env;
  const SketchResult<CompiledSketch> compiled = compileSketch("void setup() {\n  int a = 1;\n\n  a = a + 2;\n}\n", env);
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  // at() throws on an index outside the list, so a sketch without a usable setup ends the test
  // here instead of reading past the end.
  const SketchFunctionCode& setup = compiled->machine->functions.at(static_cast<size_t>(compiled->setup.function));
  ASSERT_FALSE(setup.lines.empty());
  // Const (0) and StoreLocal (2) on line 2; LocalAddConst (4) and StoreLocal (7) on line 4.
  EXPECT_EQ(setup.lineAt(0), 2);
  // Offset 3 is the operand of the StoreLocal at 2, and offset 8 that of the StoreLocal at 7. An
  // offset inside an instruction must give the line of that instruction.
  EXPECT_EQ(setup.lineAt(3), 2);
  EXPECT_EQ(setup.lineAt(4), 4);
  EXPECT_EQ(setup.lineAt(8), 4);
  EXPECT_EQ(setup.lineAt(static_cast<std::uint32_t>(setup.code.size() - 1)), 1);  // the closing return
}

}  // namespace
}  // namespace vw
