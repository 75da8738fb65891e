// The sketch parser: recursive descent from tokens to a SketchProgram, stopping at the first error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/sketch_ast.h"
#include "runtime/sketch_error.h"
#include "runtime/sketch_lexer.h"

namespace vw {

// How deeply statements and expressions may nest (parentheses, blocks, prefix
// operators, chained assignments), and how tall an expression tree may grow
// (long operator chains such as a + b + c + ...). Past either the parse fails
// with a "Line N: " error instead of exhausting the C++ stack later on.
inline constexpr int MAX_NESTING = 128;
inline constexpr int MAX_EXPRESSION_HEIGHT = 1024;

class SketchParser {
 public:
  explicit SketchParser(std::vector<SketchToken> tokens);

  // The whole program, or the first error. Never throws.
  SketchResult<SketchProgram> parseProgram() noexcept;

 private:
  struct Decl {
    std::optional<SketchFunction> fn;  // kind function
    SketchStmtPtr stmt;                // kind stmt
  };

  const SketchToken& peek(int offset = 0) const;
  bool at(std::string_view text) const;
  const SketchToken& next();
  // Moves to index, past tokens that are not parsed one by one (arguments of an object declaration).
  void skipTo(size_t index);
  void noteUnsupported(const SketchToken& token);
  const SketchToken& expect(std::string_view text);
  [[noreturn]] void error(const std::string& description) const;
  [[noreturn]] void errorAt(const SketchToken& token, const std::string& description) const;
  std::optional<size_t> matchParen(size_t open) const;

  Decl parseTopLevelDecl();
  std::vector<std::string> parseParamNames(size_t open, size_t close) const;
  SketchStmtPtr parseBlock();
  SketchStmtPtr parseStatement();
  bool isDeclarationStart() const;
  SketchStmtPtr parseLocalDecl();
  SketchStmtPtr parseIf(const SketchToken& start);
  SketchStmtPtr parseWhile(const SketchToken& start);
  SketchStmtPtr parseFor(const SketchToken& start);
  SketchStmtPtr parseReturn(const SketchToken& start);
  SketchExprPtr parseExpression();
  SketchExprPtr parseAssignment();
  SketchExprPtr parseConditional();
  // One left-associative level; level is the operator group, from 0 (||) to 9 (* / %).
  SketchExprPtr parseBinary(int level, SketchExprPtr (SketchParser::*operand)());
  SketchExprPtr parseLogicalOr();
  SketchExprPtr parseLogicalAnd();
  SketchExprPtr parseBitOr();
  SketchExprPtr parseBitXor();
  SketchExprPtr parseBitAnd();
  SketchExprPtr parseEquality();
  SketchExprPtr parseRelational();
  SketchExprPtr parseShift();
  SketchExprPtr parseAdditive();
  SketchExprPtr parseMultiplicative();
  SketchExprPtr parseUnary();
  SketchExprPtr parsePostfix();
  SketchExprPtr parsePrimary();

  // Builds an expression node at a token, checking the height bound.
  template <class Node>
  SketchExprPtr makeExpr(const SketchToken& at, Node node, std::initializer_list<const SketchExpr*> children);

  // Counts one level of nesting for the lifetime of the guard.
  class NestingGuard {
   public:
    explicit NestingGuard(SketchParser& parser);
    ~NestingGuard() { --parser_.depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

   private:
    SketchParser& parser_;
  };

  std::vector<SketchToken> tokens;
  size_t pos = 0;
  int depth_ = 0;
  std::optional<SketchUnsupportedWord> unsupportedWord_;
};

// The three stages of the front half in order: preprocess, tokenize, parse.
SketchResult<SketchProgram> parseSketch(std::string_view text);

// True for the eleven type words that make a variable declaration.
bool isKnownTypeWord(std::string_view word);

}  // namespace vw
