// The sketch syntax tree: statements, expressions, functions and the program that parseProgram builds.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vw {

struct SketchExpr;
struct SketchStmt;
using SketchExprPtr = std::unique_ptr<SketchExpr>;
using SketchStmtPtr = std::unique_ptr<SketchStmt>;

// The operators of expressions.
enum class SketchOperator {
  // Binary
  Add, Subtract, Multiply, Divide, Remainder,
  BitAnd, BitOr, BitXor, ShiftLeft, ShiftRight,
  Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
  // Logical
  And, Or,
  // Unary
  Not, Negate, Plus, AddressOf, Increment, Decrement,
  // Assignment: "=" (a compound assignment holds its arithmetic operator)
  Assign,
};

// The operator as it is written ("+", "<=", "&&", "++", "=").
std::string_view sketchOperatorText(SketchOperator op);

// Expressions. The order of the variant follows SketchExprKind.
struct NumExpr { double value = 0; };
struct StrExpr { std::string value; };
struct IdentExpr { std::string name; };
struct MemberExpr { SketchExprPtr object; std::string property; };
struct CallExpr { SketchExprPtr callee; std::vector<SketchExprPtr> args; };
struct UnaryExpr { SketchOperator op; bool prefix = true; SketchExprPtr argument; };  // ! - + & ++ --
struct BinaryExpr { SketchOperator op; SketchExprPtr left; SketchExprPtr right; };    // all but && ||
struct LogicalExpr { SketchOperator op; SketchExprPtr left; SketchExprPtr right; };   // && ||
// op is Assign for "=", else the arithmetic operator of "+=", "-=", "*=", "/=" or "%=".
struct AssignExpr { SketchOperator op; SketchExprPtr target; SketchExprPtr value; };
struct ConditionalExpr { SketchExprPtr test; SketchExprPtr consequent; SketchExprPtr alternate; };

enum class SketchExprKind { Number, Text, Identifier, Member, Call, Unary, Binary, Logical, Assign, Conditional };

struct SketchExpr {
  std::variant<NumExpr, StrExpr, IdentExpr, MemberExpr, CallExpr, UnaryExpr, BinaryExpr, LogicalExpr, AssignExpr,
               ConditionalExpr>
      node;
  int line = 0;
  int col = 0;
  int height = 1;  // 1 + the largest height of the sub-expressions

  SketchExprKind kind() const { return static_cast<SketchExprKind>(node.index()); }
  template <class T> T& as() { return std::get<T>(node); }
  template <class T> const T& as() const { return std::get<T>(node); }
};

// Statements. The order of the variant follows SketchStmtKind.
struct VarDeclStmt { std::string name; SketchExprPtr init; };       // variable of a known type word
struct ObjectDeclStmt { std::string type; std::string name; };      // any other declaration
struct BlockStmt { std::vector<SketchStmtPtr> body; };
struct IfStmt { SketchExprPtr test; SketchStmtPtr consequent; SketchStmtPtr alternate; };
struct WhileStmt { SketchExprPtr test; SketchStmtPtr body; };
struct ForStmt { SketchStmtPtr init; SketchExprPtr test; SketchExprPtr update; SketchStmtPtr body; };
struct ReturnStmt { SketchExprPtr argument; };
struct ExprStmt { SketchExprPtr expr; };

enum class SketchStmtKind { VarDecl, ObjectDecl, Block, If, While, For, Return, Expression };

struct SketchStmt {
  std::variant<VarDeclStmt, ObjectDeclStmt, BlockStmt, IfStmt, WhileStmt, ForStmt, ReturnStmt, ExprStmt> node;
  int line = 0;
  int col = 0;

  SketchStmtKind kind() const { return static_cast<SketchStmtKind>(node.index()); }
  template <class T> T& as() { return std::get<T>(node); }
  template <class T> const T& as() const { return std::get<T>(node); }
};

struct SketchFunction {
  std::string name;
  std::vector<std::string> params;
  SketchStmtPtr body;  // a block
  int line = 0;
  int col = 0;
};

// A word of the language that parses but cannot run ("break", "continue").
struct SketchUnsupportedWord {
  std::string word;
  int line = 0;
  int col = 0;
};

struct SketchProgram {
  std::vector<SketchFunction> functions;  // in source order
  std::vector<SketchStmtPtr> topLevel;    // VarDecl and ObjectDecl statements, in source order
  std::optional<SketchUnsupportedWord> unsupportedWord;  // the first one in the text
};

}  // namespace vw
