// Tests of the sketch parser: program shapes, operator grouping, every error description and the nesting bounds.
#include <gtest/gtest.h>

#include <ostream>

#include "runtime/sketch_parser.h"

namespace vw {
namespace {

// A compact prefix form of an expression: (op left right), names and numbers as written.
std::string dump(const SketchExpr& e) {
  // Walks the tree recursively and writes each node with its operands in brackets, so that a test
  // can compare grouping as plain text. For example, a - b - c becomes (- (- a b) c).
  switch (e.kind()) {
    case SketchExprKind::Number: {
      const double v = e.as<NumExpr>().value;
      // Whole numbers are printed without decimals, so 3 gives "3", while 0.5 gives "0.500000"
      // from std::to_string. The value must fit in a long long for the cast to be defined.
      return v == static_cast<long long>(v) ? std::to_string(static_cast<long long>(v)) : std::to_string(v);
    }
    case SketchExprKind::Text: return "\"" + e.as<StrExpr>().value + "\"";
    case SketchExprKind::Identifier: return e.as<IdentExpr>().name;
    case SketchExprKind::Member: return "(. " + dump(*e.as<MemberExpr>().object) + " " + e.as<MemberExpr>().property + ")";
    case SketchExprKind::Call: {
      std::string out = "(call " + dump(*e.as<CallExpr>().callee);
      for (const auto& a : e.as<CallExpr>().args) out += " " + dump(*a);
      return out + ")";
    }
    case SketchExprKind::Unary: {
      const auto& u = e.as<UnaryExpr>();
      // The "post" mark is what separates x++, written (post++ x), from ++x, written (++ x).
      return "(" + std::string(u.prefix ? "" : "post") + std::string(sketchOperatorText(u.op)) + " " + dump(*u.argument) + ")";
    }
    case SketchExprKind::Binary: {
      const auto& b = e.as<BinaryExpr>();
      return "(" + std::string(sketchOperatorText(b.op)) + " " + dump(*b.left) + " " + dump(*b.right) + ")";
    }
    // && and || have a node type of their own, but they are printed like the other binary
    // operators, so expected strings needn't show the difference.
    case SketchExprKind::Logical: {
      const auto& b = e.as<LogicalExpr>();
      return "(" + std::string(sketchOperatorText(b.op)) + " " + dump(*b.left) + " " + dump(*b.right) + ")";
    }
    case SketchExprKind::Assign: {
      const auto& a = e.as<AssignExpr>();
      // A compound assignment stores the arithmetic operator alone, so += is the text of + with
      // "=" added. Plain assignment has its own operator value and must be handled apart, or it
      // would get a second "=" in the same way.
      const std::string op = a.op == SketchOperator::Assign ? "=" : std::string(sketchOperatorText(a.op)) + "=";
      return "(" + op + " " + dump(*a.target) + " " + dump(*a.value) + ")";
    }
    case SketchExprKind::Conditional: {
      const auto& c = e.as<ConditionalExpr>();
      return "(? " + dump(*c.test) + " " + dump(*c.consequent) + " " + dump(*c.alternate) + ")";
    }
  }
  return "?";
}

// Moves the program out of the local result instead of copying the tree. When parsing fails, the
// failure is recorded with its message and an empty program comes back, so tests that check the
// number of functions or statements stop there before indexing.
SketchProgram parseOk(const std::string& text) {
  SketchResult<SketchProgram> result = parseSketch(text);
  EXPECT_TRUE(result.ok()) << result.error().message;
  return result.ok() ? std::move(result.value()) : SketchProgram{};
}

// Returns "(parsed)" for text that parses, which matches no expected message, so a sketch that is
// wrongly accepted fails with a readable difference.
std::string parseError(const std::string& text) {
  const SketchResult<SketchProgram> result = parseSketch(text);
  return result.ok() ? "(parsed)" : result.error().message;
}

TEST(ParseProgram, DefaultSketchHasSetupAndLoop) {
  const SketchProgram program = parseOk(
      "void setup() {\n  pinMode(D13, OUTPUT);\n}\n\nvoid loop() {\n  digitalWrite(D13, HIGH);\n  delay(1000);\n"
      "  digitalWrite(D13, LOW);\n  delay(1000);\n}\n");
  ASSERT_EQ(program.functions.size(), 2u);
  EXPECT_EQ(program.functions[0].name, "setup");
  EXPECT_EQ(program.functions[1].name, "loop");
  EXPECT_EQ(program.functions[1].body->as<BlockStmt>().body.size(), 4u);
  EXPECT_TRUE(program.topLevel.empty());
  EXPECT_TRUE(parseOk("").functions.empty());
}

// Shows which statement kind each top-level form gets. A form with brackets after the name is an
// ObjectDecl whatever its type, so int x(5) and even the prototype void blink() land in topLevel
// with the types "int" and "void". That is why seven statements are expected. A variable without
// an initializer has a null init, so code that reads init must check it.
TEST(ParseProgram, DeclarationShapes) {
  const SketchProgram program = parseOk(
      "OledPanel display(128, 64, &bus, -1);\nMotor m;\nunsigned long t = millis();\nconst int LED = 13;\n"
      "int x(5);\nvoid blink();\nint y;\n");
  ASSERT_EQ(program.topLevel.size(), 7u);
  const auto kinds = [&](size_t i) { return program.topLevel[i]->kind(); };
  EXPECT_EQ(kinds(0), SketchStmtKind::ObjectDecl);
  EXPECT_EQ(program.topLevel[0]->as<ObjectDeclStmt>().type, "OledPanel");
  EXPECT_EQ(program.topLevel[0]->as<ObjectDeclStmt>().name, "display");
  EXPECT_EQ(kinds(1), SketchStmtKind::ObjectDecl);
  EXPECT_EQ(kinds(2), SketchStmtKind::VarDecl);
  EXPECT_EQ(dump(*program.topLevel[2]->as<VarDeclStmt>().init), "(call millis)");
  EXPECT_EQ(kinds(3), SketchStmtKind::VarDecl);
  EXPECT_EQ(kinds(4), SketchStmtKind::ObjectDecl);
  EXPECT_EQ(program.topLevel[4]->as<ObjectDeclStmt>().type, "int");
  EXPECT_EQ(kinds(5), SketchStmtKind::ObjectDecl);
  EXPECT_EQ(program.topLevel[5]->as<ObjectDeclStmt>().type, "void");
  EXPECT_EQ(kinds(6), SketchStmtKind::VarDecl);
  EXPECT_EQ(program.topLevel[6]->as<VarDeclStmt>().init, nullptr);
}

// Only the names of parameters are kept: const, &, [] and a default value such as = 5 are read and
// left out. The last case uses uint8_t as a return type, which is accepted here, although the
// error table refuses uint8_t pin = 5 as a variable.
TEST(ParseProgram, ParameterNames) {
  const struct {
    const char* text;
    std::vector<std::string> params;
  } cases[] = {
      {"void f() {}", {}},
      {"void f(int a, int b) {}", {"a", "b"}},
      {"void f(int a, const String &s) {}", {"a", "s"}},
      {"void f(int arr[]) {}", {"arr"}},
      {"void f(int x = 5) {}", {"x"}},
      {"uint8_t f(unsigned long t) {}", {"t"}},
  };
  for (const auto& c : cases) {
    const SketchProgram program = parseOk(c.text);
    ASSERT_EQ(program.functions.size(), 1u) << c.text;
    EXPECT_EQ(program.functions[0].params, c.params) << c.text;
  }
}

// An else if is stored as an If in the alternate of the outer If, with no node of its own. The
// last else must then belong to the inner one, which the non-null alternate shows. The references
// point into program, so it has to outlive them.
TEST(ParseProgram, IfElseNestsToTheNearestIf) {
  const SketchProgram program = parseOk("void f() { if (a) x = 1; else if (b) x = 2; else x = 3; }");
  const SketchStmt& outer = *program.functions[0].body->as<BlockStmt>().body[0];
  ASSERT_EQ(outer.kind(), SketchStmtKind::If);
  const SketchStmt& inner = *outer.as<IfStmt>().alternate;
  ASSERT_EQ(inner.kind(), SketchStmtKind::If);
  EXPECT_NE(inner.as<IfStmt>().alternate, nullptr);
}

// Parts left out of a for header are null pointers, which the first check relies on by testing all
// three as booleans. The init is a whole statement, either a declaration or an expression
// statement, while test and update are bare expressions that dump can print directly.
TEST(ParseProgram, ForParts) {
  const SketchProgram program = parseOk("void f() { for (;;) {} for (int i = 0; i < 3; i++) x; for (i = 0; ; ) {} }");
  const auto& body = program.functions[0].body->as<BlockStmt>().body;
  const auto& empty = body[0]->as<ForStmt>();
  EXPECT_FALSE(empty.init || empty.test || empty.update);
  const auto& full = body[1]->as<ForStmt>();
  EXPECT_EQ(full.init->kind(), SketchStmtKind::VarDecl);
  EXPECT_EQ(dump(*full.test), "(< i 3)");
  EXPECT_EQ(dump(*full.update), "(post++ i)");
  EXPECT_EQ(body[2]->as<ForStmt>().init->kind(), SketchStmtKind::Expression);
}

class ExpressionGrouping : public testing::TestWithParam<std::pair<const char*, const char*>> {};

// The expression is wrapped in a function body because the top level accepts only declarations.
// The braces and the added semicolon make it the single statement that is dumped.
TEST_P(ExpressionGrouping, GroupsAsWritten) {
  const SketchProgram program = parseOk(std::string("void f() { ") + GetParam().first + "; }");
  ASSERT_EQ(program.functions.size(), 1u);
  EXPECT_EQ(dump(*program.functions[0].body->as<BlockStmt>().body[0]->as<ExprStmt>().expr), GetParam().second);
}

// The cases fix precedence and direction. Assignment and ?: group to the right, while binary
// operators such as - group to the left. As in C, == binds tighter than &, so x & 1 == 1 is x & (1
// == 1). In a += b ? c : d = e the last assignment belongs to the alternate. a < b > c is read as
// two comparisons, not as a template argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpressionGrouping,
    testing::Values(std::pair{"a = b = 3", "(= a (= b 3))"}, std::pair{"a ? b : c ? d : e", "(? a b (? c d e))"},
                    std::pair{"a - b - c", "(- (- a b) c)"}, std::pair{"x & 1 == 1", "(& x (== 1 1))"},
                    std::pair{"-x++", "(- (post++ x))"}, std::pair{"f(a)(b).c", "(. (call (call f a) b) c)"},
                    std::pair{"a || b && c | d ^ e & f", "(|| a (&& b (| c (^ d (& e f)))))"},
                    std::pair{"a == b < c << d + e * f", "(== a (< b (<< c (+ d (* e f)))))"},
                    std::pair{"!-+&++x", "(! (- (+ (& (++ x)))))"}, std::pair{"a += b ? c : d = e", "(+= a (? b c (= d e)))"},
                    std::pair{"(a + b) * c", "(* (+ a b) c)"}, std::pair{"Serial.println(\"x\", 2)", "(call (. Serial println) \"x\" 2)"},
                    std::pair{"a < b > c", "(> (< a b) c)"}, std::pair{"x--", "(post-- x)"}));

// One text that must not parse. The name is used in the generated test's name, so it must be
// unique here and made of letters, digits and underscores.
struct ErrorCase {
  const char* name;
  const char* text;
  const char* message;
};
// Prints a case as its name, so that listings and failures say which case it is.
inline void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

// Instances from the table are registered under Cases/ParseError, while the plain tests further
// down are under ParseError, so the shared name doesn't clash. A test filter of ParseError.* picks
// only the plain ones.
class ParseError : public testing::TestWithParam<ErrorCase> {};

TEST_P(ParseError, GivesTheExactMessage) { EXPECT_EQ(parseError(GetParam().text), GetParam().message); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseError,
    testing::Values(
        ErrorCase{"MissingSemicolon", "void f() {\n  x = 1\n}", "Line 3: expected ';' but found '}'"},
        ErrorCase{"ExpectAtEnd", "void f() { x = 1", "Line 1: expected ';' but found '<end of input>'"},
        ErrorCase{"NotADeclaration", "5;", "Line 1: expected a type or declaration, found '5'"},
        ErrorCase{"DeclarationAtEnd", "const", "Line 1: expected a type or declaration, found ''"},
        ErrorCase{"StringAtTopLevel", "\"hi\"", "Line 1: expected a type or declaration, found 'hi'"},
        ErrorCase{"TopLevelStatement", "Serial.begin(9600);", "Line 1: expected a name after 'Serial'"},
        ErrorCase{"UnterminatedParen", "\n\nint f(int a {", "Line 3: unterminated '(' after 'f'"},
        ErrorCase{"VoidParameter", "void setup(void) {}", "Line 1: expected a parameter name"},
        ErrorCase{"TypeOnlyParameter", "void f(int a,\n int) {}", "Line 1: expected a parameter name"},
        ErrorCase{"UnterminatedBlock", "void f() {\n  x = 1;\n", "Line 3: unterminated block — missing '}'"},
        ErrorCase{"UnterminatedBlockNoBreak", "void f() {", "Line 1: unterminated block — missing '}'"},
        ErrorCase{"NestedFunction", "void f() {\n  void g() {}\n  x;\n}",
                  "Line 3: nested function declarations are not supported"},
        ErrorCase{"PropertyName", "void f() { a.(b); }", "Line 1: expected a property name after '.'"},
        ErrorCase{"NoPrimary", "void f() { x = ; }", "Line 1: unexpected token ';'"},
        ErrorCase{"PrimaryAtEnd", "void f() { x = ", "Line 1: unexpected token '<end of input>'"},
        ErrorCase{"EmptyStatement", "void f() { ; }", "Line 1: unexpected token ';'"},
        ErrorCase{"SemicolonAfterFunction", "void f() { };", "Line 1: expected a type or declaration, found ';'"},
        ErrorCase{"TrailingComma", "void f() { g(a,); }", "Line 1: unexpected token ')'"},
        ErrorCase{"SeveralNames", "int a, b;", "Line 1: expected ';' but found ','"},
        ErrorCase{"Array", "int a[3] = {1, 2, 3};", "Line 1: expected ';' but found '['"},
        ErrorCase{"CharBuffer", "void f() { char buf[20]; }", "Line 1: expected ';' but found '['"},
        ErrorCase{"Pointer", "int* p;", "Line 1: expected a name after 'int'"},
        ErrorCase{"ConstCharPointer", "const char* s = \"x\";", "Line 1: expected a name after 'char'"},
        ErrorCase{"UnknownTypeInitializer", "uint8_t pin = 5;", "Line 1: expected ';' but found '='"},
        ErrorCase{"ObjectInitializer", "Motor m = Motor();", "Line 1: expected ';' but found '='"},
        ErrorCase{"Static", "static int x = 0;", "Line 1: expected ';' but found 'x'"},
        ErrorCase{"LongLong", "long long x;", "Line 1: expected ';' but found 'x'"},
        ErrorCase{"CastInStatement", "void f() { y = (int)x; }", "Line 1: expected ';' but found 'x'"},
        ErrorCase{"CastInArgument", "void f() { g((int)x); }", "Line 1: expected ')' but found 'x'"},
        ErrorCase{"Switch", "void f() { switch (x) { } }", "Line 1: expected ';' but found '{'"},
        ErrorCase{"Do", "void f() { do { } while (x); }", "Line 1: expected ';' but found '{'"},
        ErrorCase{"Struct", "struct P { int x; };", "Line 1: expected ';' but found '{'"},
        ErrorCase{"Enum", "enum Color { RED };", "Line 1: expected ';' but found '{'"},
        ErrorCase{"AndAssign", "void f() { x &= 3; }", "Line 1: unexpected token '='"},
        ErrorCase{"ShiftAssign", "void f() { x <<= 1; }", "Line 1: unexpected token '='"},
        ErrorCase{"Complement", "void f() { y = ~x; }", "Line 1: unexpected token '~'"},
        ErrorCase{"Exponent", "void f() { g(1e3); }", "Line 1: expected ')' but found 'e3'"},
        ErrorCase{"CommaInFor", "void f() { for (i = 0, j = 0; i < 1; i++) {} }", "Line 1: expected ';' but found ','"},
        ErrorCase{"StrayElse", "void f() { else x = 1; }", "Line 1: expected ';' but found '='"},
        ErrorCase{"LineAfterBlockComment", "/* one\ntwo\nthree */\nvoid f() { x = 1 }",
                  "Line 4: expected ';' but found '}'"},
        ErrorCase{"UnterminatedString", "void f() { x = \"abc; }", "Line 1: expected ';' but found '<end of input>'"},
        ErrorCase{"BadCharacter", "void f() { x = 1 @ 2; }", "Line 1: unexpected character '@'"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// With 100000 levels, a parser that recursed without a bound could exhaust the call stack and end
// the whole test program. Brackets, blocks and prefix operators each open a level inside the last
// one, and all three must stop at the same bound of 128 with an ordinary error.
TEST(ParseError, DeepNestingFailsCleanly) {
  const std::string parens = "void f() { x = " + std::string(100000, '(') + "1" + std::string(100000, ')') + "; }";
  EXPECT_EQ(parseError(parens), "Line 1: nesting too deep (more than 128 levels)");
  const std::string blocks = "void f() " + std::string(100000, '{') + std::string(100000, '}');
  EXPECT_EQ(parseError(blocks), "Line 1: nesting too deep (more than 128 levels)");
  const std::string prefixes = "void f() { x = " + std::string(100000, '-') + "1; }";
  EXPECT_EQ(parseError(prefixes), "Line 1: nesting too deep (more than 128 levels)");
  // A chain of + opens no brackets, but each operator takes everything before it as its left
  // operand: 1 + 1 + 1 is (+ (+ 1 1) 1). The tree therefore gets one level deeper per operator,
  // and code that walks it recursively, as dump does, would go just as deep. This has its own
  // bound of 1024.
  std::string chain = "void f() { x = 1";
  for (int i = 0; i < 100000; ++i) chain += " + 1";
  chain += "; }";
  EXPECT_EQ(parseError(chain), "Line 1: expression too long (more than 1024 operators deep)");
  // Calls grow the tree in the same way through the callee: in g()() the first call is what the
  // second one calls. They must count towards the same bound as the operators.
  std::string calls = "void f() { x = g";
  for (int i = 0; i < 100000; ++i) calls += "()";
  calls += "; }";
  EXPECT_EQ(parseError(calls), "Line 1: expression too long (more than 1024 operators deep)");
}

TEST(ParseError, ReportsLineAndColumn) {
  const SketchResult<SketchProgram> result = parseSketch("void f() {\n  x = 1 +;\n}");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().line, 2);
  EXPECT_EQ(result.error().col, 10);
}

}  // namespace
}  // namespace vw
